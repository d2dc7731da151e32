#include "updater/WaitForFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "platform/Process.h"

namespace vellum::updater {

bool WaitUntilWritable(const std::string& path, const WaitLimits& limits, std::string& error)
{
    using Clock = std::chrono::steady_clock;
    bool ok = false;
    // A thread of its own, so that lowering its priority leaves the rest of the run at normal
    // priority (raising a priority again is not always allowed).
    std::thread waiter([&] {
        platform::LowerThreadPriority();
        const auto start = Clock::now();
        auto otherSince = Clock::time_point::max();
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // a FIFO must not block us
            if (fd >= 0) {
                ::close(fd);
                ok = true;
                return;
            }
            int err = errno;
            auto now = Clock::now();
            if (err == ETXTBSY) {
                otherSince = Clock::time_point::max();
                if (now - start < limits.busy)
                    continue;
            } else {
                if (otherSince == Clock::time_point::max())
                    otherSince = now;
                if (now - otherSince < limits.other)
                    continue;
            }
            error = "Gave up waiting for \"" + path + "\" to become writable: " + std::strerror(err);
            return;
        }
    });
    waiter.join();
    return ok;
}

}  // namespace vellum::updater
