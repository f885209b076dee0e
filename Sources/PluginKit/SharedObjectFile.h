#pragma once
// SharedObjectFile: what the host reads from a plug-in's shared object before loading it — that it is an ELF
// shared object for this machine, which functions its dynamic symbol table exports, the value of an exported
// 32-bit constant, and which libraries the dynamic loader would load with it. Nothing of the file is mapped or
// run; every offset and size in it is checked against the file's length, so a damaged or hostile file gives an
// error, never a read out of bounds.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace PluginKit {

class SharedObjectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// What the dynamic loader reads from a shared object's dynamic section to find the libraries it loads with it.
struct LibraryRequests {
    std::vector<std::string> needed;   ///< DT_NEEDED names, in order
    std::vector<std::string> runPath;  ///< DT_RUNPATH entries (the text split at ':'), in order
    std::vector<std::string> rPath;    ///< DT_RPATH entries, in order
    /// Libraries the loader would also load beside the needed ones (DT_AUDIT, DT_DEPAUDIT, DT_FILTER,
    /// DT_AUXILIARY), each as "<tag>: <text>".
    std::vector<std::string> extraLoads;
};

class SharedObjectFile {
public:
    /// Largest shared object the host inspects.
    static constexpr std::size_t maxBytes = std::size_t(256) << 20;

    /// Reads the file. Throws SharedObjectError when it cannot be read, is larger than `maxBytes`, or is not a
    /// 64-bit ELF shared object for this machine with a dynamic symbol table.
    static SharedObjectFile read(const std::filesystem::path& path);
    /// The same for the bytes of a file already read.
    static SharedObjectFile fromBytes(std::string bytes);

    /// True when the dynamic symbol table defines a function of that name with default visibility.
    bool exportsFunction(std::string_view name) const;
    /// The value of an exported, initialised 4-byte object of that name, or nothing.
    std::optional<std::uint32_t> exportedUInt32(std::string_view name) const;
    /// The libraries the loader would look for, read the way the loader reads them: through the program headers
    /// and the memory image the loadable segments make (section headers play no part). Throws SharedObjectError
    /// when that image is damaged or ambiguous: a dynamic section or string table that does not lie whole in the
    /// file-backed part of one segment, sharing no page with another; more than one dynamic section; a string
    /// without its end.
    LibraryRequests libraryRequests() const;

private:
    explicit SharedObjectFile(std::string bytes);
    struct Symbol;
    std::optional<Symbol> findExported(std::string_view name) const;

    std::string bytes_;
};

}  // namespace PluginKit
