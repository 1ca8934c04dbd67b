#pragma once

// The side panel over the main area, for a window where it has no room
// beside the chat: a scrim over the main area and the panel sliding in from
// its right edge, with its edge and a shadow over the chat. A press on the
// scrim or Escape asks to close it; the shell closes it too on a choice that
// leaves the chat and when the window makes room for the panel beside it.
// While it is open the keyboard stays inside the panel: it takes the focus
// when it opens (the active tab first), Tab and Shift+Tab go round its
// controls, and the covered area never keeps the focus; closing gives the
// focus back to where it was. Closed, its panel goes, as the column's does.
//
//   auto* overlay = new PanelOverlay(build, [] { notifier->closePanelOverlay(); }, shell);
//   overlay->setCovered(mainArea);
//   overlay->setOpen(true, ui->panelWidth());

#include <QPointer>
#include <QWidget>

#include <functional>

namespace quillory {

class Slide;

class PanelOverlay : public QWidget {
    Q_OBJECT
public:
    // The scrim's opacity once the panel is all in.
    static constexpr double scrimOpacity = 0.32;
    // What the panel leaves of the main area, where that leaves it its least width.
    static constexpr int mainReserve = 48;
    static constexpr int shadowWidth = 14;

    // The panel's width over a main area this wide: the stored width, at
    // most the main area less mainReserve; the whole main area where that
    // would leave the panel under its least width.
    static int widthFor(int mainWidth, double panelWidth);

    PanelOverlay(std::function<QWidget*(QWidget* parent)> build, std::function<void()> dismiss,
                 QWidget* parent = nullptr);

    // The area under the scrim, which the overlay covers whole and which
    // takes no focus while the panel is over it; its geometry is followed.
    void setCovered(QWidget* covered);
    // Opens or closes, the panel at widthFor the covered area and the stored
    // width; open, a new width follows at once.
    void setOpen(bool open, double panelWidth);
    // Closes without sliding out: the panel docks beside the chat instead.
    void closeAtOnce();
    bool isOpen() const { return open_; }
    Slide* slide() const { return slide_; }
    // The panel's view, while it is built.
    QWidget* panel() const;
    // Puts the focus in the panel: on its active tab, else its first control.
    void focusPanel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void follow();
    void place();
    int panelWidthNow() const;
    // The panel's controls the keyboard reaches, in reading order.
    QList<QWidget*> stops() const;
    bool holdsFocus() const;
    void guardFocus(QWidget* now);

    std::function<void()> dismiss_;
    Slide* slide_;
    QPointer<QWidget> covered_;
    bool open_ = false;
    double panelWidth_ = 0;
    // The focus goes to the panel as soon as its controls are laid out.
    bool focusWanted_ = false;
    int focusRetries_ = 0;
    // Where the focus was before the panel took it, given back on closing.
    QPointer<QWidget> focusBefore_;
};

} // namespace quillory
