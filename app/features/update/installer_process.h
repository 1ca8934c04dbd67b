#pragma once

#include <QtGlobal>

namespace quillory {

// The running install script, as the application sees it until it quits.
class InstallerProcess {
public:
    virtual ~InstallerProcess() = default;
    virtual qint64 pid() const = 0;
    // Ends the script at once (the application gives up on the update).
    virtual void kill() = 0;
};

} // namespace quillory
