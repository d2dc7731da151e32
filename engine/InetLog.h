#pragma once
// The engine log ("vl.log") and what the transfer layer last heard from libcurl and the server.
#include <string>

namespace vellum {

// Appends `text` and CR LF to the engine log when logging is enabled. The file is opened and
// closed for every line, so the log is complete up to its last line whatever happens next.
void WriteLogLine(const std::string& text);

// Writes "Error code: " and a code, then the server's last reply (FTP response or HTTP status
// line; an empty line when there is none). The code is `code`, or the server's last reply code
// when `code` is 0. Passwords of the transfer settings never reach the log.
void LogInetError(long code);

// The libcurl code of the transfer layer's last step: 0 when it succeeded.
long InetLastError();

// What the layer last heard; the transfer layer keeps it up to date.
struct InetResponse {
    long error = 0;          // libcurl code of the last step
    long replyCode = 0;      // the server's last reply code
    std::string replyLine;   // and its text, without the line end
    std::string typedPassword;       // a server password typed into the login dialog during this transfer
    std::string typedProxyPassword;  // and a proxy password
};
InetResponse& InetLastResponse();

}  // namespace vellum
