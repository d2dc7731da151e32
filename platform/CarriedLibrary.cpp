#include "platform/CarriedLibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/WriteAll.h"

namespace vellum::platform {
namespace {

// Where `bytes` lie in the file of the running program (they are part of one of its loaded
// segments); -1 when they do not.
off_t OffsetInProgramFile(std::span<const unsigned char> bytes)
{
    struct Search {
        std::uintptr_t begin, end;
        off_t offset = -1;
    } search{reinterpret_cast<std::uintptr_t>(bytes.data()), reinterpret_cast<std::uintptr_t>(bytes.data()) + bytes.size()};
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                if (segment.p_type == PT_LOAD && s->begin >= start && s->end <= start + segment.p_filesz) {
                    s->offset = static_cast<off_t>(segment.p_offset + (s->begin - start));
                    return 1;
                }
            }
            return 1;  // the program itself comes first: no other object is looked at
        },
        &search);
    return search.offset;
}

// Copies `bytes` into `fd`. From the program's file where they come from (the kernel copies
// them, and they are never read into this process, whose memory they would grow), else from
// memory.
bool CopyInto(int fd, std::span<const unsigned char> bytes)
{
    off_t offset = OffsetInProgramFile(bytes);
    const int program = offset < 0 ? -1 : ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    std::size_t copied = 0;
    while (program >= 0 && copied < bytes.size()) {
        const ssize_t n = ::sendfile(fd, program, &offset, bytes.size() - copied);
        if (n <= 0)
            break;
        copied += static_cast<std::size_t>(n);
    }
    if (program >= 0)
        ::close(program);
    if (copied == bytes.size())
        return true;
    return ::lseek(fd, 0, SEEK_SET) == 0 && ::ftruncate(fd, 0) == 0 && platform::WriteAll(fd, bytes.data(), bytes.size());
}

}  // namespace

void* LoadCarriedLibrary(std::span<const unsigned char> bytes, const char* name, int scope, const std::string& what,
                         std::string* error)
{
    if (bytes.empty()) {
        *error = "this program does not carry " + what;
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
    if (!CopyInto(fd, bytes) ||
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

}  // namespace vellum::platform
