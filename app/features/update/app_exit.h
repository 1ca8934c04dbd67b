#pragma once

#include <functional>
#include <memory>

namespace quillory {

// The application's orderly exit as the updater needs it: ask, then end.
// The application entry sets the real one (its save-on-exit handling and the
// engine's exit); tests set their own.
class AppExit {
public:
    using Answer = std::function<void(bool exit)>;

    virtual ~AppExit() = default;

    // Asks for an exit that may be cancelled; the application's own exit
    // handling answers once: true when the application may end.
    virtual void request(Answer answer) = 0;
    // Ends the process with the exit code.
    virtual void quit(int code) = 0;

    // An exit made of two functions.
    static std::shared_ptr<AppExit> make(std::function<void(Answer)> request, std::function<void(int)> quit);

    // The one the entry set; until then one that never lets the
    // application end, so an update waits instead of killing the window.
    static std::shared_ptr<AppExit> current();
    static void setCurrent(std::shared_ptr<AppExit> exit);
};

} // namespace quillory
