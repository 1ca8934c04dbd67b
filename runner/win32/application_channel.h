#pragma once
// The runner's end of the application channel "quillory/window", as the
// window sees it: the credential calls are answered inside, and the window
// sends "visible" events through it. Dropping it stops both.

namespace quillory::runner {

class ApplicationChannel {
public:
    virtual ~ApplicationChannel() = default;
    // Sends "visible" with the reason; no reply is wanted.
    virtual void postVisible(const char* reason) = 0;
};

} // namespace quillory::runner
