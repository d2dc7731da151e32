#pragma once
// The transfer layer: moves one file from an HTTP, HTTPS or FTP location into a local file,
// reporting progress after every block of 12288 bytes and honouring a cancel request between
// blocks. It reads the process-wide InetSettings() and writes the engine log (InetLog.h).
// Everything runs on the calling thread and blocks until the transfer ends; the layer is not
// reentrant.
#include <string>

#include "engine/InetLog.h"
#include "engine/InetSettings.h"
#include "engine/InetUrl.h"

namespace vellum {

// Bytes per read pass.
inline constexpr std::size_t kInetBlockSize = 12288;

// Whether the machine has an internet connection. This platform has no such query: always true;
// an offline machine fails at the connection step.
bool InetIsConnected();

// Fetches `url` into `target` (created or truncated; its folder is created when missing),
// calling `progress` (may be empty) once per block. True when the whole file was received and
// written. Failures are logged and, as the message switches say, shown through the prompter; a
// partly written target is left for the caller to remove. Throws IoError when the target cannot
// be created or written; every handle is released first.
bool InetDownloadFile(const std::string& url, const std::string& target, const TransferProgress& progress);

}  // namespace vellum
