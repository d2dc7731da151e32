#pragma once
// The transfer layer: moves one file from an HTTP, HTTPS or FTP location into a local file,
// reporting progress after every block and honouring a cancel request between blocks and while
// it waits on the network (InetDownloadFile, declared with the request, observer and result it takes in Transfer.h).
// Everything runs on the calling thread and blocks until the transfer ends.
#include <cstddef>

#include "inet/InetUrl.h"
#include "inet/Transfer.h"
#include "utils/UtilsCopy.h"

namespace vellum {

// Bytes per read pass, unless a request says otherwise.
inline constexpr std::size_t kInetBlockSize = 12288;

}  // namespace vellum
