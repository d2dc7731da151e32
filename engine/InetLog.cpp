/*
 * Writes engine log lines and reports the transfer layer's last error. LogInetError reads the
 * shared InetResponse, a function-local static behind InetLastResponse, and passes its reply line
 * through WithoutPasswords, which blots out every password of the transfer settings and of the
 * response before WriteLogLine appends it to the log.
 */
#include "engine/InetLog.h"

#include <cstdio>

#include "engine/InetSettings.h"

namespace vellum {
namespace {

// `line` with every occurrence of the transfer's passwords blotted out: a server may quote
// what it was sent.
std::string WithoutPasswords(std::string line)
{
    const auto& s = InetSettings();
    const auto& last = InetLastResponse();
    const std::string* secrets[] = {&s.password,           &s.proxyPassword,
                                    &last.typedPassword,   &last.typedProxyPassword,
                                    &s.typedServerLogin.password, &s.typedProxyLogin.password};
    for (const std::string* secret : secrets) {
        // An empty password would match at every position, so it is skipped.
        if (secret->empty())
            continue;
        // Searching again from at + 3 starts just past the inserted "***", so the replacement
        // itself is never matched again, even when the password is "*".
        for (auto at = line.find(*secret); at != std::string::npos; at = line.find(*secret, at + 3))
            line.replace(at, secret->size(), "***");
    }
    return line;
}

}  // namespace

void WriteLogLine(const std::string& text)
{
    const auto& s = InetSettings();
    if (!s.logEnabled || s.logPath.empty())
        return;
    // Append mode, so each line lands at the end of whatever the log already holds.
    std::FILE* log = std::fopen(s.logPath.c_str(), "abe");
    if (!log)
        return;
    std::fwrite(text.data(), 1, text.size(), log);
    std::fwrite("\r\n", 1, 2, log);
    std::fclose(log);
}

void LogInetError(long code)
{
    const auto& last = InetLastResponse();
    if (code == 0)
        code = last.replyCode;
    WriteLogLine("Error code: " + std::to_string(code));
    WriteLogLine(WithoutPasswords(last.replyLine));
}

long InetLastError() { return InetLastResponse().error; }

InetResponse& InetLastResponse()
{
    static InetResponse response;
    return response;
}

}  // namespace vellum
