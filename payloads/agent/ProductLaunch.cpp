/*
 * Starts the product from the agent's folder. It checks that the product's file is a plain name
 * and splits the launch parameters into words as a POSIX shell would, without expanding anything.
 * The program path and those words then go to a single spawn in a new session.
 */
#include "ProductLaunch.h"

#include "platform/Process.h"

namespace vellum::agent {

// Written here: Qt's splitter knows only double quotes, and the system's wordexp expands
// variables and file names, which the parameters must not undergo.
std::optional<std::vector<std::string>> SplitShellWords(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Blanks end a word, and runs of them add nothing. An empty quoted word such as '' still
        // counts, because inWord is set before the quote is read.
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            // Everything up to the next single quote is copied as it stands, and i jumps to that
            // closing quote.
            const std::size_t end = text.find('\'', i + 1);
            if (end == std::string::npos)
                return std::nullopt;
            word.append(text, i + 1, end - i - 1);
            i = end;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i >= text.size())
                    return std::nullopt;
                if (text[i] == '"')
                    break;
                if (text[i] == '\\' && i + 1 < text.size() && std::string_view("$`\"\\\n").find(text[i + 1]) != std::string_view::npos) {
                    if (text[i + 1] != '\n')
                        word += text[i + 1];
                    ++i;
                    continue;
                }
                word += text[i];
            }
        } else if (c == '\\') {
            // Outside quotes, a backslash keeps the next character and drops a line break after
            // it. A trailing backslash adds nothing, and i skips past what follows.
            if (i + 1 < text.size() && text[i + 1] != '\n')
                word += text[i + 1];
            ++i;
        } else {
            word += c;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

bool IsPlainFileName(const std::string& appFile)
{
    // Rejects empty names, "." and "..", any '/' and embedded NULs, so folder + appFile names a
    // file directly in the folder.
    return !appFile.empty() && appFile != "." && appFile != ".." && appFile.find('/') == std::string::npos &&
           appFile.find('\0') == std::string::npos;
}

bool LaunchProduct(const std::string& folder, const std::string& appFile, const std::string& launchParams,
                   int priority, std::string* error)
{
    if (!IsPlainFileName(appFile)) {
        *error = "the product's file \"" + appFile + "\" is not a file name in the agent's folder";
        return false;
    }
    auto words = SplitShellWords(launchParams);
    if (!words) {
        *error = "the launch parameters have a quote that is not closed: " + launchParams;
        return false;
    }
    // The folder is prepended as it stands, so it is expected to end with '/'.
    std::vector<std::string> argv{folder + appFile};
    argv.insert(argv.end(), words->begin(), words->end());
    return platform::SpawnInNewSession(argv, error, priority);
}

}  // namespace vellum::agent
