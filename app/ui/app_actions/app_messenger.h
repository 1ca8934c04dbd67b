#pragma once

// Short notices: one floating bar at the bottom of the window, 420 wide, for
// 3 s. A new notice replaces the one showing at once.

#include "ui/app_actions/global_key.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

class QLabel;

namespace quillory {

class AppMessenger : public QWidget {
    Q_OBJECT
public:
    static constexpr int noticeMs = 3000;
    static constexpr int barWidth = 420;

    // Lies over `host` (its parent) and follows its size; clicks outside the
    // bar reach the views beneath.
    explicit AppMessenger(QWidget* host);

    void showNotice(const QString& message);
    void hideNotice();
    // The text of the notice showing, or none.
    std::optional<QString> currentNotice() const;
    QLabel* bar() const { return bar_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QLabel* bar_;
    QTimer timer_;
};

// Shows the message as a short notice through messengerKey; dropped when no
// messenger is attached yet.
void toast(const QString& message);

} // namespace quillory
