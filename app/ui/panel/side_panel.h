#pragma once

// The right-hand column of the window: the open tabs of the active thread in
// a strip, and below it the content of the thread's active tab. It keeps no
// state of its own: the tabs and the active tab belong to the thread and
// change only through the workspace notifier and the application actions.

#include "core/state/provider_container.h"
#include "features/workspace/chat_thread.h"
#include "ui/common/tappable.h"

#include <QWidget>

#include <memory>
#include <optional>

class QMenu;

namespace quillory {

class PanelTabStrip;

class SidePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int stripHeight = 42;

    explicit SidePanel(ProviderContainer& container, QWidget* parent = nullptr);
    ~SidePanel() override;

    PanelTabStrip* strip() const { return strip_; }
    // What the content area shows: the no-tab view or the active tab's view.
    QWidget* content() const { return content_; }

private:
    void showThread(const ChatThreadPtr& thread);

    ProviderContainer& container_;
    PanelTabStrip* strip_;
    QWidget* area_;
    QWidget* content_ = nullptr;
    QString contentKey_;
    Watch threadWatch_;
};

// One tab of the strip, painted: the kind's icon, the label cut with an
// ellipsis, and the close control, shown while the tab is active or under
// the pointer and keeping its place otherwise.
class PanelTabButton : public Tappable {
    Q_OBJECT
    Q_PROPERTY(QString text READ label)
public:
    static constexpr int height = 32;
    static constexpr int radius = 8;
    static constexpr int iconSize = 13;
    static constexpr int closeSize = 12;

    struct Look {
        char32_t icon = 0;
        // None: the muted text colour.
        std::optional<QColor> iconColor;
        QString label;
        bool active = false;
        friend bool operator==(const Look&, const Look&) = default;
    };

    PanelTabButton(std::function<void()> onActivate, std::function<void()> onClose, QWidget* parent = nullptr);

    void setLook(Look look);
    const Look& look() const { return look_; }
    QString label() const { return look_.label; }
    bool isActive() const { return look_.active; }
    bool isHovered() const { return hovered_; }
    bool closeVisible() const { return look_.active || hovered_; }
    // Where the close control sits, in the tab's coordinates.
    QRect closeRect() const;
    QColor iconColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // A tap opens the tab, one pressed and released on the close control
    // closes it, and so does a tap with the middle button anywhere.
    void tapped(const Tap& tap) override;
    // As in a tab bar: the active tab is the strip's one stop for Tab; the
    // arrows, Home and End open the tab beside (or first, last) and take the
    // focus along; Enter and Space open the focused tab.
    void keyPressEvent(QKeyEvent* event) override;

private:
    Look look_;
    std::function<void()> onClose_;
    bool hovered_ = false;
};

// The strip: a gap of 6, the tabs in their stored order in one row that
// scrolls sideways when it overflows, then the add-tab button (only with an
// active thread); the hide button and a gap of 4 at the right. Every tab is
// (W - 36) / n wide, clamped to 90..220, W being the tab area's width.
class PanelTabStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int minTabWidth = 90;
    static constexpr int maxTabWidth = 220;
    static constexpr int menuShiftLeft = 180;
    static constexpr int menuShiftDown = 4;

    explicit PanelTabStrip(ProviderContainer& container, QWidget* parent = nullptr);
    ~PanelTabStrip() override;

    void setThread(const ChatThreadPtr& thread);

    // The tab width for n tabs in a tab area w pixels wide.
    static int tabWidthFor(int areaWidth, int tabs);

    QList<PanelTabButton*> tabs() const;
    QWidget* tabArea() const;
    QWidget* addButton() const;
    QWidget* hideButton() const;
    // The add-tab menu while it is open (built on the press).
    QMenu* menu() const;
    // Opens the add-tab menu, or closes it when it is open.
    void toggleMenu();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace quillory
