#pragma once

// Short notices: one floating bar at the bottom of the window, 420 wide, for
// 3 s. A new notice replaces the one showing at once.

#include "ui/common/global_key.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

class QLabel;

namespace quillory {
class LiveRegion;
}

namespace quillory {

// The bar of one notice: the text in the reversed colours of the theme on a
// rounded box it paints itself, so it follows a change of theme.
class SnackBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int radius = 8;
    static constexpr int horizontalPadding = 16;
    static constexpr int verticalPadding = 14;

    explicit SnackBar(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    QLabel* label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTheme();

    QLabel* label_;
};

class AppMessenger : public QWidget {
    Q_OBJECT
public:
    static constexpr int noticeMs = 3000;
    static constexpr int barWidth = 420;
    // Space between the bar and the bottom of the window.
    static constexpr int bottomMargin = 24;

    // Lies over `host` (its parent) and follows its size; clicks outside the
    // bar reach the views beneath.
    explicit AppMessenger(QWidget* host);

    void showNotice(const QString& message);
    void hideNotice();
    // The text of the notice showing, or none.
    std::optional<QString> currentNotice() const;
    SnackBar* bar() const { return bar_; }
    LiveRegion* announcer() const { return live_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    SnackBar* bar_;
    LiveRegion* live_;
    QTimer timer_;
};

// Shows the message as a short notice through messengerKey; dropped when no
// messenger is attached yet.
void toast(const QString& message);

} // namespace quillory
