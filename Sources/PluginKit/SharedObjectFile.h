#pragma once
// SharedObjectFile: what the host reads from a plug-in's shared object before loading it — that it is an ELF
// shared object for this machine, which functions its dynamic symbol table exports and the value of an exported
// 32-bit constant. Nothing of the file is mapped or run; every offset and size in it is checked against the
// file's length, so a damaged or hostile file gives an error, never a read out of bounds.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace PluginKit {

class SharedObjectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SharedObjectFile {
public:
    /// Largest shared object the host inspects.
    static constexpr std::size_t maxBytes = std::size_t(256) << 20;

    /// Reads the file. Throws SharedObjectError when it cannot be read, is larger than `maxBytes`, or is not a
    /// 64-bit ELF shared object for this machine with a dynamic symbol table.
    static SharedObjectFile read(const std::filesystem::path& path);

    /// True when the dynamic symbol table defines a function of that name with default visibility.
    bool exportsFunction(std::string_view name) const;
    /// The value of an exported, initialised 4-byte object of that name, or nothing.
    std::optional<std::uint32_t> exportedUInt32(std::string_view name) const;

private:
    explicit SharedObjectFile(std::string bytes);
    struct Symbol;
    std::optional<Symbol> findExported(std::string_view name) const;

    std::string bytes_;
};

}  // namespace PluginKit
