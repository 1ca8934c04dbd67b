/*
 * Sends each line to the sink of the current capture or, without one, to standard output. One
 * mutex guards both the choice of sink and the writing, so lines from several threads do not mix.
 */
#include "core/platform/debug_output.h"

#include <QByteArray>

#include <cstdio>
#include <mutex>

namespace quillory {

namespace {

std::mutex& sinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

ScopedDebugCapture::Sink& currentSink()
{
    static ScopedDebugCapture::Sink sink;
    return sink;
}

} // namespace

void writeDebugOutput(const QString& line)
{
    // Background workers may log too; one line at a time.
    std::lock_guard lock(sinkMutex());
    // The sink runs with the lock held, and the mutex is not recursive: a sink must not write
    // debug output itself, nor start or end a capture.
    if (auto& sink = currentSink()) {
        sink(line);
        return;
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void debugLine(const QString& message)
{
    writeDebugOutput(QStringLiteral("Quillory: ") + message);
}

ScopedDebugCapture::ScopedDebugCapture(Sink sink)
{
    std::lock_guard lock(sinkMutex());
    previous_ = std::move(currentSink());
    currentSink() = std::move(sink);
}

ScopedDebugCapture::~ScopedDebugCapture()
{
    // Captures nest by each putting back the sink it replaced, so they must end in the reverse
    // order of their making.
    std::lock_guard lock(sinkMutex());
    currentSink() = std::move(previous_);
}

} // namespace quillory
