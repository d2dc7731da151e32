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

// Fetches `url` into `target` (created afresh, never through a link planted at its path; its
// folder is created when missing), calling `progress` (may be empty) once per block. True when
// the whole file was received, is of the expected size when the settings give one (else within
// their size limit) and is on disk. Failures are logged and, as the message switches say, shown
// through the prompter; a failed transfer leaves no file at `target`. Throws IoError when the
// target cannot be created or written; every handle is released and the target removed first.
bool InetDownloadFile(const std::string& url, const std::string& target, const TransferProgress& progress);

}  // namespace vellum
