#pragma once

#include <QString>

#include <cstdint>
#include <memory>

namespace quillory {

// Proof that this process holds the single-instance lock: an exclusive
// operating-system lock on "desktop.lock" in the application-data folder.
// The file is opened for appending, never written and never truncated; the
// handle stays open (and locked) until the object dies, which for the entry's
// lock is the end of the process. Not QLockFile: that one writes into the file.
class InstanceLock {
public:
    // Creates `folder` with its parents, opens <folder>/desktop.lock and locks
    // it without waiting. Throws FileSystemException when the folder cannot be
    // created, the file cannot be opened or another process holds the lock.
    static std::unique_ptr<InstanceLock> acquire(const QString& folder);

    // The entry's lock: taken at most once per process and then kept in a
    // process-wide slot; later calls do nothing. Throws as `acquire`.
    static void holdForProcess(const QString& folder);
    static bool heldForProcess();

    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    const QString& file() const { return file_; }

private:
    InstanceLock(QString file, std::intptr_t handle) : file_(std::move(file)), handle_(handle) {}

    QString file_;
    std::intptr_t handle_;
};

} // namespace quillory
