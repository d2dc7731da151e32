#pragma once
// A file that goes when the scope ends, whichever way it ends (a temporary copy of a check).
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace vellum {

class RemoveOnExit {
public:
    explicit RemoveOnExit(std::string path) : path_(std::move(path)) {}
    ~RemoveOnExit()
    {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;

private:
    std::string path_;
};

}  // namespace vellum
