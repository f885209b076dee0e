/*
 * Gives tests a uniquely named folder that lives as long as its TempDir object, plus whole-file
 * reading and writing and the lookup of the shared reference folder. Failures to create, open or
 * write throw, while cleanup failures are swallowed.
 */
#include "TempDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace TestSupport {

TempDir::TempDir(const std::string& prefix) : TempDir(prefix, std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::string& prefix, const std::filesystem::path& parent) {
    std::string pattern = (parent / (prefix + "-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp replaces the X's in place, so it needs a writable, terminated copy; the pattern
    // stays intact for the message.
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = buffer.data();
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot create " + path.string());
    out << bytes;
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::filesystem::path sharedTestDataDir() {
    // An empty variable counts as unset.
    if (const char* override = std::getenv("ORVANTA_TESTDATA_DIR"); override && *override) return override;
    const char* source = std::getenv("ORVANTA_SOURCE_DIR");
    std::filesystem::path root = source ? source : std::filesystem::current_path();
    // A source tree at /a/b gives /a/shared/testdata.
    return root.parent_path() / "shared" / "testdata";
}

}  // namespace TestSupport
