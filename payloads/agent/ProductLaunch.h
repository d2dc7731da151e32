#pragma once
// Starting the product after the checks.
#include <optional>
#include <string>
#include <vector>

namespace vellum::agent {

// `text` split into words as a POSIX shell splits them: blanks separate; '...' keeps everything
// literally; "..." keeps everything but lets \ escape $ ` " \ and a line break; a \ elsewhere
// keeps the next character. Nothing is expanded. Nothing when a quote is not closed.
std::optional<std::vector<std::string>> SplitShellWords(const std::string& text);

// Whether `appFile` is a plain file name, so that the product lies in the agent's own folder.
bool IsPlainFileName(const std::string& appFile);

// Starts `folder` + `appFile` with `launchParams`, not waiting, at the nice value `priority`: one
// posix_spawn, so that the product runs as soon as one process is made; it is our child, reaped by a
// thread of ours when it ends (platform::SpawnInNewSession).
// False with `error` set when the name or the parameters cannot be used or it does not start.
bool LaunchProduct(const std::string& folder, const std::string& appFile, const std::string& launchParams,
                   int priority, std::string* error);

}  // namespace vellum::agent
