// The one loop that writes a whole buffer: carried on across short writes and interruptions.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

#include "platform/WriteAll.h"

namespace vellum::platform {
namespace {

void Ignore(int) {}

// A slow reader on a pipe and a timer signal without SA_RESTART: the writer's write(2) calls
// are cut short or interrupted again and again, and every byte must still arrive, in order.
TEST(WriteAll, WritesEveryByteAcrossShortWritesAndInterruptions)
{
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    std::string bytes(4 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 4099);

    struct sigaction action {}, saved {};
    action.sa_handler = Ignore;  // no SA_RESTART
    ASSERT_EQ(::sigaction(SIGALRM, &action, &saved), 0);
    // The reader is started with the signal blocked, so that it reaches the writing thread.
    sigset_t alarm, previous;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, &previous);
    std::string received;
    std::thread reader([&] {
        char chunk[3000];
        for (ssize_t n; (n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;) {
            received.append(chunk, static_cast<std::size_t>(n));
            std::this_thread::yield();
        }
    });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    const itimerval every{{0, 200}, {0, 200}};
    const itimerval off{};
    ::setitimer(ITIMER_REAL, &every, nullptr);
    const bool written = WriteAll(pipeFds[1], bytes);
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::close(pipeFds[1]);
    reader.join();
    ::close(pipeFds[0]);
    ::sigaction(SIGALRM, &saved, nullptr);

    EXPECT_TRUE(written);
    EXPECT_TRUE(received == bytes) << received.size() << " of " << bytes.size() << " bytes arrived";
}

TEST(WriteAll, FailsWithTheErrorOfTheWrite)
{
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ::close(pipeFds[0]);
    const auto oldHandler = std::signal(SIGPIPE, SIG_IGN);
    errno = 0;
    EXPECT_FALSE(WriteAll(pipeFds[1], std::string_view("nobody reads this")));
    EXPECT_EQ(errno, EPIPE);
    std::signal(SIGPIPE, oldHandler);
    ::close(pipeFds[1]);
}

}  // namespace
}  // namespace vellum::platform
