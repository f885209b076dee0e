#pragma once
// The error thrown by our file helpers: a readable message naming the file and the cause, plus the
// path and the operating system's error code (empty when the cause is not a system error).

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace Platform::Core {

class FileError : public std::runtime_error {
public:
    FileError(const std::string& message, std::filesystem::path path, std::error_code code = {})
        : std::runtime_error(message), path_(std::move(path)), code_(code) {}

    const std::filesystem::path& path() const { return path_; }
    std::error_code code() const { return code_; }

private:
    std::filesystem::path path_;
    std::error_code code_;
};

}  // namespace Platform::Core
