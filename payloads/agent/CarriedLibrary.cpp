#include "CarriedLibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/WriteAll.h"

namespace vellum::agent {

void* LoadCarriedLibrary(std::span<const unsigned char> bytes, const char* name, int scope, const std::string& what,
                         std::string* error)
{
    if (bytes.empty()) {
        *error = "this vl.exe carries no " + what;
        return nullptr;
    }
    // The library goes into a file in memory that only this process can reach and that nothing can
    // change once it is written (sealed): no folder on disk, so no other user's hand on the code
    // that runs, and nothing to clean up.
    const int fd = ::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        *error = "no file in memory for " + what + ": " + std::strerror(errno);
        return nullptr;
    }
    void* library = nullptr;
    if (!platform::WriteAll(fd, bytes.data(), bytes.size()) ||
        ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        *error = what + " could not be written: " + std::strerror(errno);
    } else {
        // Every symbol is bound now, so that a missing one fails here and not when it is called.
        library = ::dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_NOW | scope);
        if (!library)
            *error = what + " could not be loaded: " + ::dlerror();
    }
    // A loaded library keeps its file open (it is not inherited): the loader knows a library by its
    // path, and a second library loaded through the same /proc/self/fd/ path would be taken for
    // this one.
    if (!library)
        ::close(fd);
    return library;
}

}  // namespace vellum::agent
