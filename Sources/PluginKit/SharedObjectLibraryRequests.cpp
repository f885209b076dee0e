// Reading a shared object's dynamic section as the dynamic loader sees it. The loader ignores section headers: it
// maps the loadable segments (whole pages, each over the pages mapped before it), finds the dynamic array at the
// address PT_DYNAMIC names, and reads strings at addresses the array names. A file may make section headers, or
// the bytes at PT_DYNAMIC's file offset, say something else; so everything here is read at its address, and only
// where that address lies in the file-backed part of one segment whose pages no other segment covers, so that
// the bytes read are the bytes the loader would see.

#include "PluginKit/SharedObjectFile.h"

#include "PluginKit/ElfRecords.h"

#include <elf.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace PluginKit {

namespace {

using ElfRecords::fits;

// A record the caller has found to lie inside the file.
template <class T>
T recordIn(const std::string& bytes, std::uint64_t offset) {
    const auto record = ElfRecords::recordAt<T>(bytes, offset);
    if (!record) throw SharedObjectError("a record beyond the end of the file");
    return *record;
}

/// More dynamic entries than any real object has.
constexpr std::uint64_t maxDynamicEntries = 65'536;

// The address space the loadable segments make, as far as it can be read without doubt.
class MemoryImage {
public:
    MemoryImage(const std::string& bytes, const Elf64_Ehdr& header) {
        const long page = ::sysconf(_SC_PAGESIZE);
        page_ = page > 0 ? static_cast<std::uint64_t>(page) : 4096;
        if (header.e_phnum == 0) return;
        if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == PN_XNUM ||
            !fits(bytes, header.e_phoff, std::uint64_t(header.e_phnum) * sizeof(Elf64_Phdr)))
            throw SharedObjectError("damaged ELF program headers");
        for (std::uint64_t i = 0; i < header.e_phnum; ++i) {
            const auto segment = recordIn<Elf64_Phdr>(bytes, header.e_phoff + i * sizeof(Elf64_Phdr));
            if (segment.p_type == PT_LOAD) {
                // The loader maps whole pages, so an address and its file offset must agree within a page.
                if (segment.p_filesz > segment.p_memsz || segment.p_memsz > UINT64_MAX - segment.p_vaddr ||
                    segment.p_vaddr + segment.p_memsz > UINT64_MAX - page_ ||
                    (segment.p_vaddr - segment.p_offset) % page_ != 0 ||
                    !fits(bytes, segment.p_offset, segment.p_filesz))
                    throw SharedObjectError("damaged loadable segment");
                loads_.push_back(segment);
            } else if (segment.p_type == PT_DYNAMIC) {
                if (dynamic_) throw SharedObjectError("more than one dynamic section");
                if (segment.p_memsz > UINT64_MAX - segment.p_vaddr) throw SharedObjectError("damaged dynamic section");
                dynamic_ = segment;
            }
        }
    }

    const std::optional<Elf64_Phdr>& dynamic() const { return dynamic_; }

    /// The file offset of `size` bytes at `address`; throws when they are not plainly file bytes in memory.
    std::uint64_t fileOffset(std::uint64_t address, std::uint64_t size) const {
        if (size > UINT64_MAX - address) throw SharedObjectError("an address beyond the address space");
        const std::uint64_t end = address + size;
        const auto home = std::find_if(loads_.begin(), loads_.end(), [&](const Elf64_Phdr& load) {
            return address >= load.p_vaddr && end <= load.p_vaddr + load.p_filesz;
        });
        if (home == loads_.end())
            throw SharedObjectError("the dynamic section or its strings lie outside the file's segments");
        for (auto load = loads_.begin(); load != loads_.end(); ++load) {
            const std::uint64_t first = load->p_vaddr / page_ * page_;
            const std::uint64_t last = (load->p_vaddr + load->p_memsz + page_ - 1) / page_ * page_;
            if (load != home && address < last && end > first)
                throw SharedObjectError("the dynamic section or its strings lie where segments overlap");
        }
        return home->p_offset + (address - home->p_vaddr);
    }

private:
    std::uint64_t page_ = 4096;
    std::vector<Elf64_Phdr> loads_;
    std::optional<Elf64_Phdr> dynamic_;
};

// The tags naming libraries the loader loads beside the needed ones.
const char* extraLoadTag(Elf64_Sxword tag) {
    switch (tag) {
    case DT_AUDIT:
        return "DT_AUDIT";
    case DT_DEPAUDIT:
        return "DT_DEPAUDIT";
    case DT_FILTER:
        return "DT_FILTER";
    case DT_AUXILIARY:
        return "DT_AUXILIARY";
    default:
        return nullptr;
    }
}

void splitPath(std::string_view text, std::vector<std::string>& into) {
    for (std::size_t start = 0;;) {
        const auto colon = text.find(':', start);
        into.emplace_back(text.substr(start, colon == text.npos ? text.npos : colon - start));
        if (colon == text.npos) return;
        start = colon + 1;
    }
}

}  // namespace

LibraryRequests SharedObjectFile::libraryRequests() const {
    const auto header = recordIn<Elf64_Ehdr>(bytes_, 0);
    const MemoryImage image(bytes_, header);
    LibraryRequests requests;
    if (!image.dynamic()) return requests;

    // The loader reads entries up to DT_NULL, whatever the segment's size says: one must come within it.
    const Elf64_Phdr& dynamic = *image.dynamic();
    std::vector<Elf64_Dyn> entries;
    for (std::uint64_t i = 0;; ++i) {
        if (i >= dynamic.p_memsz / sizeof(Elf64_Dyn) || i >= maxDynamicEntries)
            throw SharedObjectError("a dynamic section without its end");
        const auto entry =
            recordIn<Elf64_Dyn>(bytes_, image.fileOffset(dynamic.p_vaddr + i * sizeof(Elf64_Dyn), sizeof(Elf64_Dyn)));
        if (entry.d_tag == DT_NULL) break;
        entries.push_back(entry);
    }
    const auto only = [&](Elf64_Sxword tag) -> std::optional<std::uint64_t> {
        std::optional<std::uint64_t> value;
        for (const auto& entry : entries) {
            if (entry.d_tag != tag) continue;
            if (value) throw SharedObjectError("a dynamic section naming its string table twice");
            value = entry.d_un.d_val;
        }
        return value;
    };
    const auto table = only(DT_STRTAB);
    const auto tableSize = only(DT_STRSZ);
    const auto text = [&](std::uint64_t offset) {
        if (!table || !tableSize || offset >= *tableSize)
            throw SharedObjectError("a dynamic entry names a string outside the string table");
        const std::string_view strings(bytes_.data() + image.fileOffset(*table, *tableSize), *tableSize);
        const auto end = strings.find('\0', offset);
        if (end == strings.npos) throw SharedObjectError("a string in the dynamic string table has no end");
        return strings.substr(offset, end - offset);
    };
    for (const auto& entry : entries) {
        switch (entry.d_tag) {
        case DT_NEEDED:
            requests.needed.emplace_back(text(entry.d_un.d_val));
            break;
        case DT_RUNPATH:
            splitPath(text(entry.d_un.d_val), requests.runPath);
            break;
        case DT_RPATH:
            splitPath(text(entry.d_un.d_val), requests.rPath);
            break;
        default:
            if (const char* tag = extraLoadTag(entry.d_tag))
                requests.extraLoads.push_back(std::string(tag) + ": " + std::string(text(entry.d_un.d_val)));
            break;
        }
    }
    return requests;
}

}  // namespace PluginKit
