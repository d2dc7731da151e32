// Loading the library of the agent's windows that vl.exe carries as a payload.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "AgentWindows.h"
#include "platform/Payloads.h"
#include "platform/WriteAll.h"

namespace vellum::agent {

std::unique_ptr<AgentWindows> LoadWindows(int& argc, char** argv, std::string* error)
{
    const auto bytes = platform::FindPayload("VLWINDOWS", "SO");
    if (bytes.empty()) {
        *error = "this vl.exe carries no windows";
        return nullptr;
    }
    // The library goes into a file in memory that only this process can reach and that nothing can
    // change once it is written (sealed): no folder on disk, so no other user's hand on the code
    // that runs, and nothing to clean up.
    const int fd = ::memfd_create("vl-windows", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        *error = std::string("no file in memory for the windows: ") + std::strerror(errno);
        return nullptr;
    }
    void* library = nullptr;
    if (!platform::WriteAll(fd, bytes.data(), bytes.size()) ||
        ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        *error = std::string("the windows could not be written: ") + std::strerror(errno);
    } else {
        // Every symbol is bound now, so that a missing one fails here and not when it is called.
        library = ::dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library)
            *error = std::string("the windows could not be loaded: ") + ::dlerror();
    }
    ::close(fd);  // a loaded library stays mapped
    if (!library)
        return nullptr;
    // The library stays loaded until the process ends: Qt's libraries are not made to be unloaded.
    auto* open = reinterpret_cast<OpenWindowsFunction*>(::dlsym(library, kOpenWindowsSymbol));
    if (!open) {
        *error = std::string("the windows library has no entry point: ") + ::dlerror();
        return nullptr;
    }
    return std::unique_ptr<AgentWindows>(open(argc, argv));
}

}  // namespace vellum::agent
