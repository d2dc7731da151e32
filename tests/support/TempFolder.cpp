/*
 * Makes each folder with mkdtemp below the sandbox, so tests never share a name, and removes it
 * with its contents on destruction. WriteFile and ReadFile move whole files as raw bytes and throw
 * runtime_error on failure.
 */
#include "support/TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace vellum::test {

namespace fs = std::filesystem;

TempFolder::TempFolder()
{
    std::string templ = (SandboxFolder() / "tmpXXXXXX").string();
    // mkdtemp replaces the X's in place, so the template must be a writable string.
    if (!::mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed for " + templ);
    path_ = templ;
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    // Owner rights are added back first so that a folder a test made read-only does not block
    // remove_all; errors are ignored because a destructor must not throw.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

}  // namespace vellum::test
