#pragma once
// The names by which screen readers and automation know the controls that
// carry no caption of their own (edits, check boxes, lists, the progress
// bar) and the buttons that share one ("Set" on every row): the caption on
// their row, or an operator text where the row has none.

#include <QString>

#include <functional>
#include <vector>

class CDlgDx;

struct RowCaption {
    int page;
    int control;
    int captionFrom;    // the control on the same page whose caption names it; 0 none
    int textNumber;     // otherwise the operator text by number
    const char *suffix; // tells apart the controls of one row (a gain's P, I, D)
    bool ownCaption;    // a button keeps its caption after the row's: "TGT SPD Set"
};

const std::vector<RowCaption> &rowCaptions();

// Names the controls of `page` as the table says; `text` gives an operator
// text by number in the language in force.
void nameByRow(CDlgDx *page, const std::function<QString(int)> &text);
