#pragma once
// The error lines of the transfer layer: what libcurl and the server last said about a transfer.
#include <string>
#include <vector>

#include "inet/Transfer.h"

namespace vellum {

// Writes "Error code: " and a code, then the server's last reply (FTP response or HTTP status
// line; an empty line when there is none), then, when libcurl or a file operation gave a
// reason for the failure, that reason on a line of its own ("Reason: " and the text). The code
// is `code`, or the server's last reply code when `code` is 0. No text of `secrets` (the
// transfer's passwords) reaches the log: a server may quote what it was sent.
void LogInetError(const EngineLog& log, long code, const TransferResult& last, const std::vector<std::string>& secrets);

}  // namespace vellum
