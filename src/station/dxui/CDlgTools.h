#pragma once
// The floating tool panel: five pages (Control, Tools, Param1, Param2,
// Route) of Dx controls behind tabs at the bottom, a Hide button, and the
// page operations the dispatcher and the decoder use.

#include "CMagnetDialog.h"
#include "DxContext.h"
#include "platform/Messages.h"

#include <QPointer>

#include <array>
#include <functional>
#include <map>

class CButtonDx;
class CDlgDx;
class CProgressCtrlDx;
class QTabBar;

class CDlgTools : public CMagnetDialog {
    Q_OBJECT
public:
    static constexpr int PANEL_WIDTH = 256;
    static constexpr int PANEL_HEIGHT = 512;
    static constexpr int TAB_STRIP = 22;
    static constexpr int PAGES = 5;

    explicit CDlgTools(QWidget *parent = nullptr);
    ~CDlgTools() override;

    // The address the panel clears when it goes away.
    void setOwnerPointer(CDlgTools **owner) { owner_ = owner; }
    void setRenderContext(DxContext *context) { context_ = context; }
    // Creates the pages and their controls; failures of the graphics layer
    // raise CDxException and abandon the rest.
    void BuildPages();

    // Names the controls without a caption of their own after their row, in
    // the language in force (`text` gives an operator text by number).
    void nameControls(const std::function<QString(int)> &text);

    CDlgDx *page(int templateId) const;
    int shownPage() const { return shown_; }
    void showPage(int index);
    QTabBar *tabs() const { return tabs_; }

    QWidget *control(int templateId, int controlId) const;
    CButtonDx *button(int templateId, int controlId) const;
    QString controlText(int templateId, int controlId) const;
    void setControlText(int templateId, int controlId, const QString &text);
    void setChecked(int templateId, int controlId, bool checked);
    void selectEntry(int templateId, int controlId, int index);
    // Sets a page button's acknowledged flag and redraws it at once.
    CButtonDx *SetAcknowledged(int templateId, int controlId, bool value);
    bool isLit(int templateId, int controlId) const;
    // Reads an edit as a whole number clamped to [minimum, maximum], writes
    // the clamped value back and returns it.
    int ReadClampedField(int templateId, int controlId, int minimum, int maximum);

    // Replay progress in percent (message 1199), clamped to 0..100.
    void setReplayProgress(int percent);
    // Where the replay posts its progress.
    platform::MessageTarget *messages() const { return messages_; }

    // The replay controls publish through these (the replay owns the values).
    std::function<void(int)> replayPacingChanged;
    std::function<void(int)> replayPositionPicked;
    // Whether a replay runs: the progress bar picks positions only then.
    std::function<bool()> replayRunning;

    // The main window's ShowTools: a panel the operator sees whole is
    // hidden; otherwise it is shown, and brought back on screen if it stands
    // partly or wholly off every screen (to `home`, the top-left corner in
    // screen coordinates, when no screen shows any of it). True when shown.
    bool ShowTools(QPoint home);
    // The panel lies within one screen's free area, but for a few pixels of
    // its edge.
    bool wholeOnScreen() const;

    // Redraws every Dx control of a page at once (a full page repaint).
    void repaintPage(int templateId);

private:
    void buildPage(int index);

    DxContext *context_ = nullptr;
    CDlgTools **owner_ = nullptr;
    QTabBar *tabs_ = nullptr;
    platform::MessageTarget *messages_;
    std::array<CDlgDx *, PAGES> pages_ {};
    int shown_ = 0;
};

// The station's modeless message box: one at a time, centred over the main
// window; a new message replaces the one shown.
class CDlgShow : public CMagnetDialog {
    Q_OBJECT
public:
    static CDlgShow *ShowMessageBox(QWidget *mainWindow, const QString &text, const QString &caption);
    static CDlgShow *current();
    void SetMessageText(const QString &text);
    QString messageText() const { return text_; }

private:
    explicit CDlgShow(QWidget *mainWindow);
    QString text_;
};
