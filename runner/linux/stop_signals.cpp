#include "stop_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quillory::runner {

namespace {

// The pipe's writing end, for the handler; -1 while no StopSignals lives.
volatile std::sig_atomic_t writeEnd = -1;

constexpr int handled[] = {SIGINT, SIGTERM};

extern "C" void onSignal(int)
{
    const int saved = errno;
    const int fd = writeEnd;
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already holds a request the loop has yet to read.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

struct StopSignals::Impl {
    int fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void()> onStop;

    void drain()
    {
        char buffer[64];
        ssize_t got = 0;
        int requests = 0;
        while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0)
            requests += int(got);
        // The callback may end the program's loop; each request still gets its call.
        for (int i = 0; i < requests && onStop; ++i)
            onStop();
    }
};

StopSignals::StopSignals(std::function<void()> onStop) : impl_(std::make_unique<Impl>())
{
    impl_->onStop = std::move(onStop);
    if (::pipe2(impl_->fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "quillory: cannot watch for SIGINT and SIGTERM: %s\n", std::strerror(errno));
        return;
    }
    impl_->notifier = std::make_unique<QSocketNotifier>(impl_->fds[0], QSocketNotifier::Read);
    QObject::connect(impl_->notifier.get(), &QSocketNotifier::activated, impl_->notifier.get(),
                     [impl = impl_.get()] { impl->drain(); });
    writeEnd = impl_->fds[1];

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : handled)
        ::sigaction(signal, &action, nullptr);
}

StopSignals::~StopSignals()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : handled)
        ::sigaction(signal, &action, nullptr);
    writeEnd = -1;
    impl_->notifier.reset();
    // The pipe stays open: a handler still running on another thread must not
    // write into a closed descriptor, or one already reused for a file.
}

} // namespace quillory::runner
