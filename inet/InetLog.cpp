/*
 * Writes the transfer layer's error lines to the engine log. LogInetError picks the code and blots
 * passwords out of the server's reply and libcurl's reason, then hands each line to WriteLogLine.
 * WriteLogLine opens the file for appending, writes the line and closes it again.
 */
#include "inet/InetLog.h"

#include <cstdio>

namespace vellum {
namespace {

// `line` with every occurrence of a secret blotted out.
std::string WithoutSecrets(std::string line, const std::vector<std::string>& secrets)
{
    for (const std::string& secret : secrets) {
        if (secret.empty())
            continue;
        // Searching again from just past the inserted "***" keeps a secret that contains "***"
        // from being found in its own replacement.
        for (auto at = line.find(secret); at != std::string::npos; at = line.find(secret, at + 3))
            line.replace(at, secret.size(), "***");
    }
    return line;
}

}  // namespace

void EngineLog::WriteLogLine(const std::string& text) const
{
    if (!enabled_ || path_.empty())
        return;
    std::FILE* log = std::fopen(path_.c_str(), "abe");
    if (!log)
        return;
    std::fwrite(text.data(), 1, text.size(), log);
    std::fwrite("\r\n", 1, 2, log);
    std::fclose(log);
}

void LogInetError(const EngineLog& log, long code, const TransferResult& last, const std::vector<std::string>& secrets)
{
    if (code == 0)
        code = last.replyCode;
    log.WriteLogLine("Error code: " + std::to_string(code));
    log.WriteLogLine(WithoutSecrets(last.replyLine, secrets));
    if (!last.errorText.empty())
        log.WriteLogLine("Reason: " + WithoutSecrets(last.errorText, secrets));
}

}  // namespace vellum
