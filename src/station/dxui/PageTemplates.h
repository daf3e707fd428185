#pragma once
// The five pages of the tool panel as data: every control with its
// identifier, kind, place (dialog units) and English caption, in template
// order. Captions are replaced by the language tables when one is loaded.

#include <vector>

struct ControlTemplate {
    enum Kind { BUTTON, STATIC, GROUP, EDIT, COMBO, LIST, CHECK, SLIDER, PROGRESS };
    Kind kind;
    int id;
    int x, y, width, height; // dialog units
    const char *caption;
    bool hidden = false;
};

struct PageTemplate {
    int templateId;  // also the page identifier of its commands
    int pictureId;   // the page picture
    const char *tab; // the tab's caption at start
    std::vector<ControlTemplate> controls;
};

// Control, Tools, Param1, Param2, Route, in tab order.
const std::vector<PageTemplate> &pageTemplates();

// Dialog units to pixels.
inline int duToPixelsX(int units) { return units * 3 / 2; }
inline int duToPixelsY(int units) { return (units * 8 + 2) / 5; }
