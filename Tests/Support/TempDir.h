#pragma once
// A temporary folder for one test, removed with everything in it when the object goes away.

#include <filesystem>
#include <string>

namespace TestSupport {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "orvanta-test");
    /// The same inside `parent` rather than the system's temporary folder.
    TempDir(const std::string& prefix, const std::filesystem::path& parent);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

/// Reads a whole file as bytes; throws std::runtime_error when it cannot be opened.
std::string readFile(const std::filesystem::path& path);
/// Writes bytes to a file (not atomically; for preparing fixtures).
void writeFile(const std::filesystem::path& path, const std::string& bytes);

/// The folder of reference files written by other programs (EDL, FCPXML, SubRip, LUT): $ORVANTA_TESTDATA_DIR
/// when set, else "shared/testdata" beside the source tree. Tests skip (saying where they looked) when
/// the folder is not there, since it is not part of the repository.
std::filesystem::path sharedTestDataDir();

}  // namespace TestSupport
