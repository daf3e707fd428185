// The vehicle configuration pages, Param1 and Param2: every row sends its
// command to the aircraft, and Read fills the pages from it.
#include "CMapDlg.h"

#include "dxui/CButtonDx.h"
#include "dxui/CDlgTools.h"
#include "params/ParamRows.h"
#include "text/LanguageTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <vector>

int CMapDlg::showCarried(const params::SetRow &row, int edit)
{
    const int value = tools_->ReadClampedField(PAGE_PARAM1, edit, row.minimum, row.maximum);
    tools_->setControlText(PAGE_PARAM1, edit, QString::fromStdString(params::carriedText(row, value)));
    return value;
}

void CMapDlg::connectParameterFields()
{
    // A value typed into a Set row shows as the link will carry it as soon
    // as the operator leaves the field, not only once it is sent.
    for (const params::SetRow &row : params::setRows())
        for (int i = 0; i < row.fields; ++i) {
            const int edit = row.edits[static_cast<std::size_t>(i)];
            if (auto *field = qobject_cast<QLineEdit *>(tools_->control(PAGE_PARAM1, edit)))
                connect(field, &QLineEdit::editingFinished, this, [this, &row, edit] {
                    if (tools_)
                        showCarried(row, edit);
                });
        }
}

platform::LResult CMapDlg::OnParameterPage(int pageId, int controlId)
{
    using namespace params;
    const SetRow *set = pageId == PAGE_PARAM1 ? findSetRow(controlId) : nullptr;
    const ListRow *list = pageId == PAGE_PARAM2 ? findListRow(controlId) : nullptr;
    const FixedRow *fixed = findFixedRow(pageId, controlId);
    const bool servos = pageId == PAGE_PARAM2 && controlId == Param2Page::SetReverse;
    if (!set && !list && !fixed && !servos)
        return 0; // a control that sends nothing
    if (!checkPortOpen())
        return -1;
    CommandSender *sender = controls_.sender(pageId, controlId);
    if (!tools_ || !sender)
        return -1;
    const LanguageTable &text = LanguageTable::instance();
    const int confirm = list ? list->confirmText : fixed ? fixed->confirmText : 0;
    if (confirm && !(confirmWarning && confirmWarning(text.text(confirm))))
        return 0;

    QString name = sender->caption();
    std::vector<int> bytes;
    if (set) {
        // Read and clamped right to left, sent left to right; each field
        // shows what the link carries of it before anything is sent.
        std::array<int, 3> values {};
        for (int i = set->fields - 1; i >= 0; --i) {
            const auto k = static_cast<std::size_t>(i);
            values[k] = showCarried(*set, set->edits[k]);
        }
        name = tools_->controlText(pageId, set->label);
        bytes = encodeSetRow(*set, values);
    } else if (list) {
        auto *box = qobject_cast<QComboBox *>(tools_->control(pageId, list->list));
        const int position = box ? box->currentIndex() : -1;
        if (position < 0) {
            // Nothing chosen would send a rate, direction or mode nobody picked.
            showStop(text.text(TEXT_NO_ENTRY_CHOSEN), text.text(79));
            return -1;
        }
        name += QLatin1Char(' ') + box->currentText();
        bytes = {list->code, listByte(list->byte, position)};
    } else if (fixed) {
        if (fixed->nameControl)
            name += QLatin1Char(' ') + tools_->controlText(pageId, fixed->nameControl);
        bytes.assign(fixed->bytes.begin(), fixed->bytes.begin() + fixed->count);
    } else {
        std::array<bool, 6> reversed {};
        for (std::size_t i = 0; i < SERVO_BOXES.size(); ++i) {
            auto *box = qobject_cast<QCheckBox *>(tools_->control(pageId, SERVO_BOXES[i]));
            reversed[i] = box && box->isChecked();
        }
        name += QLatin1Char(' ') + tools_->controlText(pageId, Param2Page::ServoGroup);
        bytes = servoReverseCommand(reversed);
    }
    sender->setAcknowledged(false);
    submit_command(name, dataLink_.get(), sender, static_cast<int>(bytes.size()), bytes.data());
    return 0;
}
