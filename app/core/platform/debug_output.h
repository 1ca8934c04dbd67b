#pragma once

#include <QString>

#include <functional>

namespace quillory {

// The debug output: every line goes to the process's standard output behind
// "Quillory: ". Tests capture the lines instead.
void debugLine(const QString& message);

// Writes a line as it is, without the prefix.
void writeDebugOutput(const QString& line);

// Sends the debug output to a sink for the life of the scope (tests).
class ScopedDebugCapture {
public:
    using Sink = std::function<void(const QString&)>;
    explicit ScopedDebugCapture(Sink sink);
    ~ScopedDebugCapture();
    ScopedDebugCapture(const ScopedDebugCapture&) = delete;
    ScopedDebugCapture& operator=(const ScopedDebugCapture&) = delete;

private:
    Sink previous_;
};

} // namespace quillory
