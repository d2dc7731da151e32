// A stand-in for a program being updated. Each run appends one line to proof.txt beside its own
// executable: its arguments joined by "|". With "--stay <ms>" it keeps running that long and,
// just before it exits, appends "exit saw: " and the content of data.txt beside it. With
// "--look <installation information file>" it appends whether another process holds that file's
// lock at its start ("free" or "locked") and whether the file says "Completed".
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

static void Append(const std::string& path, const std::string& text)
{
    if (std::FILE* f = std::fopen(path.c_str(), "ab")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
}

int main(int argc, char** argv)
{
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 3;
    std::string folder(self, static_cast<std::size_t>(n));
    folder.erase(folder.rfind('/') + 1);

    std::string line;
    for (int i = 1; i < argc; ++i)
        line += (i > 1 ? "|" : "") + std::string(argv[i]);
    Append(folder + "proof.txt", line + "\n");

    if (argc == 3 && std::string(argv[1]) == "--look") {
        const int fd = ::open(argv[2], O_RDONLY | O_CLOEXEC);
        const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        std::string text;
        char buffer[4096];
        for (ssize_t got; fd >= 0 && (got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0;)
            text.append(buffer, static_cast<std::size_t>(got));
        if (fd >= 0)
            ::close(fd);
        const bool completed = text.size() >= 11 && text.compare(text.size() - 11, 11, "Completed\r\n") == 0;
        Append(folder + "proof.txt", std::string(free ? "free" : "locked") + (completed ? ", completed" : "") + "\n");
    }
    if (argc == 3 && std::string(argv[1]) == "--stay") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argv[2])));
        std::string content;
        if (std::FILE* data = std::fopen((folder + "data.txt").c_str(), "rb")) {
            char buffer[256];
            content.assign(buffer, std::fread(buffer, 1, sizeof buffer, data));
            std::fclose(data);
        }
        Append(folder + "proof.txt", "exit saw: " + content + "\n");
    }
    return 0;
}
