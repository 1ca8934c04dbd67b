#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace quillory {

// The application's lifecycle states, named as the log and the frame use them.
enum class LifecycleState { resumed, inactive, hidden, paused, detached };

QString lifecycleName(LifecycleState state);

// The application's lifecycle as one value that the frame listens to. It
// follows Qt's application state (active -> resumed, inactive -> inactive,
// hidden -> hidden, suspended -> paused) and becomes detached when the
// application is about to quit; `announceResumed` sets it back to resumed by
// hand, as frame recovery does when the window is in use again.
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    // The application's one instance; it starts from Qt's current state.
    static AppLifecycle& instance();

    // An instance that follows nothing until told (tests).
    explicit AppLifecycle(std::optional<LifecycleState> initial, QObject* parent = nullptr);

    std::optional<LifecycleState> state() const { return state_; }

    // Sets the state; observers hear of real changes only.
    void set(LifecycleState state);
    void announceResumed() { set(LifecycleState::resumed); }

signals:
    void changed(quillory::LifecycleState state);

private:
    std::optional<LifecycleState> state_;
};

} // namespace quillory
