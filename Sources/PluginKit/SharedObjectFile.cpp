/*
 * Looks up exported symbols in the raw bytes of an ELF shared object without loading it.
 * `fromBytes` checks the header and the extent of the section table once, and the private
 * constructor makes it the only way to an object, so later lookups rely on those checks. Both
 * queries go through `findExported`, then apply their own tests to the symbol and its defining
 * section.
 */
#include "PluginKit/SharedObjectFile.h"

#include "Platform/Core/RegularFile.h"
#include "PluginKit/ElfRecords.h"

#include <elf.h>

#include <cstring>
#include <utility>

namespace PluginKit {

namespace {

#if defined(__x86_64__)
constexpr std::uint16_t hostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr std::uint16_t hostMachine = EM_AARCH64;
#else
#error "Unsupported machine for plug-in loading"
#endif

using ElfRecords::fits;
using ElfRecords::recordAt;

}  // namespace

// Holds copies of both records; the section is what lets a symbol's address be turned into a file
// offset.
struct SharedObjectFile::Symbol {
    Elf64_Sym entry;
    Elf64_Shdr section;  // the section the symbol is defined in
};

SharedObjectFile::SharedObjectFile(std::string bytes) : bytes_(std::move(bytes)) {}

SharedObjectFile SharedObjectFile::read(const std::filesystem::path& path) {
    std::string bytes;
    try {
        bytes = Platform::Core::readRegularFile(path, maxBytes);
    } catch (const std::exception& error) {
        // Read failures are rethrown under this type with their text kept, so callers handle a
        // single error type for unreadable and malformed files.
        throw SharedObjectError(error.what());
    }
    return fromBytes(std::move(bytes));
}

SharedObjectFile SharedObjectFile::fromBytes(std::string bytes) {
    const auto header = recordAt<Elf64_Ehdr>(bytes, 0);
    if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0) throw SharedObjectError("not an ELF file");
    // Class and byte order are single bytes, readable in any ELF file, so they are tested before
    // the wider `e_machine`.
    if (header->e_ident[EI_CLASS] != ELFCLASS64 || header->e_ident[EI_DATA] != ELFDATA2LSB ||
        header->e_machine != hostMachine)
        throw SharedObjectError("an ELF file for another machine");
    if (header->e_type != ET_DYN) throw SharedObjectError("not a shared object");
    // Entries are later located by index times `sizeof(Elf64_Shdr)`, so another entry size would
    // misplace them all. The product is taken in 64 bits.
    if (header->e_shentsize != sizeof(Elf64_Shdr) || header->e_shnum == 0 ||
        !fits(bytes, header->e_shoff, std::uint64_t(header->e_shnum) * sizeof(Elf64_Shdr)))
        throw SharedObjectError("damaged ELF section table");
    return SharedObjectFile(std::move(bytes));
}

std::optional<SharedObjectFile::Symbol> SharedObjectFile::findExported(std::string_view name) const {
    // Dereferenced untested because `fromBytes` has already read this header.
    const auto header = *recordAt<Elf64_Ehdr>(bytes_, 0);
    const auto section = [&](std::uint64_t index) {
        // Indexes also come from `sh_link` and `st_shndx`, which the file may set to anything; one
        // past the table gives nothing.
        return index < header.e_shnum ? recordAt<Elf64_Shdr>(bytes_, header.e_shoff + index * sizeof(Elf64_Shdr))
                                      : std::nullopt;
    };
    for (std::uint64_t index = 0; index < header.e_shnum; ++index) {
        const auto symbols = section(index);
        if (!symbols || symbols->sh_type != SHT_DYNSYM || !fits(bytes_, symbols->sh_offset, symbols->sh_size)) continue;
        const auto strings = section(symbols->sh_link);
        if (!strings || strings->sh_type != SHT_STRTAB || !fits(bytes_, strings->sh_offset, strings->sh_size)) continue;
        const std::string_view table(bytes_.data() + strings->sh_offset, strings->sh_size);
        // The division drops a partial last record: 50 bytes hold two 24-byte symbols, so each
        // read below stays within the range checked above.
        for (std::uint64_t i = 0; i < symbols->sh_size / sizeof(Elf64_Sym); ++i) {
            const auto entry = *recordAt<Elf64_Sym>(bytes_, symbols->sh_offset + i * sizeof(Elf64_Sym));
            if (entry.st_name >= table.size()) continue;
            const auto rest = table.substr(entry.st_name);
            const auto end = rest.find('\0');
            if (end == std::string_view::npos || rest.substr(0, end) != name) continue;
            const auto binding = ELF64_ST_BIND(entry.st_info);
            // Imports, local symbols and those without default visibility are passed over, and the
            // search goes on, since a later entry of the same name may qualify.
            if (entry.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK) ||
                ELF64_ST_VISIBILITY(entry.st_other) != STV_DEFAULT)
                continue;
            const auto home = section(entry.st_shndx);
            if (!home) continue;
            return Symbol{entry, *home};
        }
    }
    return std::nullopt;
}

bool SharedObjectFile::exportsFunction(std::string_view name) const {
    const auto symbol = findExported(name);
    if (!symbol) return false;
    const auto type = ELF64_ST_TYPE(symbol->entry.st_info);
    // The section must be executable too, so a symbol merely marked as a function but placed in
    // data is refused.
    return (type == STT_FUNC || type == STT_GNU_IFUNC) && (symbol->section.sh_flags & SHF_EXECINSTR);
}

std::optional<std::uint32_t> SharedObjectFile::exportedUInt32(std::string_view name) const {
    const auto symbol = findExported(name);
    // SHT_PROGBITS is required because a zero-filled section (SHT_NOBITS) has no bytes in the file
    // to read.
    if (!symbol || ELF64_ST_TYPE(symbol->entry.st_info) != STT_OBJECT ||
        symbol->entry.st_size != sizeof(std::uint32_t) || symbol->section.sh_type != SHT_PROGBITS)
        return std::nullopt;
    const auto& home = symbol->section;
    const std::uint64_t address = symbol->entry.st_value;
    // Ordered so that no subtraction wraps. With a section at 0x2000 of size 0x10, address 0x200c
    // leaves exactly 4 bytes and passes; 0x200d leaves 3 and gives nothing.
    if (address < home.sh_addr || address - home.sh_addr > home.sh_size ||
        home.sh_size - (address - home.sh_addr) < sizeof(std::uint32_t))
        return std::nullopt;
    return recordAt<std::uint32_t>(bytes_, home.sh_offset + (address - home.sh_addr));
}

}  // namespace PluginKit
