#pragma once
// A fresh folder below the test sandbox, removed with everything in it when the object dies.
#include <filesystem>
#include <string>

namespace vellum::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of `name` inside the folder, as text.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The sandbox folder of this test program: HOME, TMPDIR, XDG_CONFIG_HOME, XDG_DATA_HOME,
// XDG_CACHE_HOME, XDG_RUNTIME_DIR and VELLUM_APP_DIR point below it while the tests run.
const std::filesystem::path& SandboxFolder();

// Writes `bytes` to `path`, replacing it; reads a whole file.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

}  // namespace vellum::test
