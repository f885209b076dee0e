// What a shared object asks the dynamic loader to load, read from fixture libraries built in the build tree, and
// from damaged and hostile copies of them: every such copy gives the same answer or an error, never a read out of
// bounds (the sanitizer builds would see one).
#include "PluginKit/SharedObjectFile.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "PluginBundles.h"
#include "Support/TempDir.h"

namespace {

using namespace PluginKit;
using namespace PluginTests;

// Loads fixture libraries as byte strings, hands them to SharedObjectFile and checks the needed
// names and search paths it reports. The undamaged fixtures show what each kind of request looks
// like. The other tests edit copies in memory: one breaks a single rule of the ELF layout at a
// time and expects a particular error, the other overwrites or truncates bytes in bulk and accepts
// either an answer or a SharedObjectError. Each attempt starts from a fresh copy, so damage never
// adds up.
std::string fixtureBytes(const std::string& name) { return TestSupport::readFile(fixtureLibrary(name)); }

LibraryRequests requestsOf(std::string bytes) {
    return SharedObjectFile::fromBytes(std::move(bytes)).libraryRequests();
}

// Compares whole names, so a longer name that merely contains this one does not count.
bool needs(const LibraryRequests& requests, const std::string& name) {
    return std::find(requests.needed.begin(), requests.needed.end(), name) != requests.needed.end();
}

TEST(SharedObjectLibraryRequests, ReadsNeededLibrariesAndRunPaths) {
    const auto runPath = requestsOf(fixtureBytes("MarkerRunPath"));
    EXPECT_TRUE(needs(runPath, "libMarkerDependency.so"));
    // DT_RUNPATH and the older DT_RPATH are reported separately, because the loader searches them
    // at different points. Each fixture sets one and must leave the other empty.
    EXPECT_EQ(runPath.runPath, std::vector<std::string>{"$ORIGIN/lib"});
    EXPECT_TRUE(runPath.rPath.empty());
    EXPECT_TRUE(runPath.extraLoads.empty());

    const auto rPath = requestsOf(fixtureBytes("MarkerRPath"));
    EXPECT_TRUE(needs(rPath, "libMarkerDependency.so"));
    EXPECT_TRUE(rPath.runPath.empty());
    EXPECT_EQ(rPath.rPath, std::vector<std::string>{"$ORIGIN/lib"});

    const auto plain = requestsOf(fixtureBytes("MarkerPlugin"));
    EXPECT_FALSE(needs(plain, "libMarkerDependency.so"));
    EXPECT_TRUE(plain.runPath.empty() && plain.rPath.empty());

    // A run path of several folders, one of them empty, reads as they stand.
    std::string bytes = fixtureBytes("MarkerRunPath");
    // The replacement is 11 characters long, exactly like the text it overwrites. A different
    // length would shift every later byte and break the offsets stored in the file.
    bytes.replace(bytes.find("$ORIGIN/lib"), 11, "/a::$ORIGIN");
    EXPECT_EQ(requestsOf(bytes).runPath, (std::vector<std::string>{"/a", "", "$ORIGIN"}));
}

// Hostile copies of a real library, each made to say something the loader would read differently or not at all.
TEST(SharedObjectLibraryRequests, RefusesADynamicSectionItCannotReadAsTheLoaderWould) {
    const std::string original = fixtureBytes("MarkerRunPath");
    // The helpers from here on return pointers and references into the string itself, so writing
    // through them damages the copy. They hold only as long as the string is not resized.
    const auto header = [](std::string& bytes) { return reinterpret_cast<Elf64_Ehdr*>(bytes.data()); };
    const auto segments = [&](std::string& bytes) {
        return reinterpret_cast<Elf64_Phdr*>(bytes.data() + header(bytes)->e_phoff);
    };
    const auto dynamicSegment = [&](std::string& bytes) -> Elf64_Phdr& {
        for (int i = 0; i < header(bytes)->e_phnum; ++i)
            if (segments(bytes)[i].p_type == PT_DYNAMIC) return segments(bytes)[i];
        throw std::runtime_error("no PT_DYNAMIC");
    };
    const auto firstLoad = [&](std::string& bytes) -> Elf64_Phdr& {
        return *std::find_if(segments(bytes), segments(bytes) + header(bytes)->e_phnum,
                             [](const Elf64_Phdr& segment) { return segment.p_type == PT_LOAD; });
    };
    const auto fileOffsetOf = [&](std::string& bytes, std::uint64_t address) {
        for (int i = 0; i < header(bytes)->e_phnum; ++i) {
            const auto& load = segments(bytes)[i];
            // Turns a virtual address into a file offset. With p_vaddr 0x2000 and p_offset 0x1000,
            // address 0x2010 is found at 0x1010. The range ends at p_filesz, not p_memsz, because
            // memory beyond it has no bytes in the file.
            if (load.p_type == PT_LOAD && address >= load.p_vaddr && address < load.p_vaddr + load.p_filesz)
                return load.p_offset + (address - load.p_vaddr);
        }
        throw std::runtime_error("no segment holds the address");
    };
    const auto entry = [&](std::string& bytes, std::int64_t tag) {
        return reinterpret_cast<Elf64_Dyn*>(bytes.data() + dynamicEntryOffset(bytes, tag));
    };
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        // Part of the expected message, so a copy refused for some other reason fails the test.
        const char* error;
    };
    const std::vector<Case> cases = {
        {"needed name beyond the string table", [&](auto& b) { entry(b, DT_NEEDED)->d_un.d_val = 1u << 30; },
         "outside the string table"},
        {"string table larger than the file", [&](auto& b) { entry(b, DT_STRSZ)->d_un.d_val = b.size(); },
         "outside the file's segments"},
        {"string without an end",
         [&](auto& b) {
             // The run path made the table's last string, whose end is cut off.
             const auto size = entry(b, DT_STRSZ)->d_un.d_val;
             // Overwrites the table's last byte, the zero that ends its last string.
             b[fileOffsetOf(b, entry(b, DT_STRTAB)->d_un.d_ptr) + size - 1] = 'x';
             // Offset size - 1 is still inside the table, so the range check passes and the reader
             // has to notice that no terminator follows.
             entry(b, DT_RUNPATH)->d_un.d_val = size - 1;
         },
         "has no end"},
        {"string table named twice", [&](auto& b) { entry(b, DT_RUNPATH)->d_tag = DT_STRTAB; }, "string table twice"},
        {"no string table", [&](auto& b) { entry(b, DT_STRTAB)->d_tag = DT_DEBUG; }, "outside the string table"},
        {"dynamic section without its end",
         [&](auto& b) {
             auto* null = entry(b, DT_NULL);
             const auto& dynamic = dynamicSegment(b);
             // Replacing the first DT_NULL alone might not be enough, since spare entries after it
             // can be null as well. Every entry from there to the end of the segment is changed;
             // testing at + 1 keeps the last write inside it.
             for (auto* at = null; reinterpret_cast<char*>(at + 1) <= b.data() + dynamic.p_offset + dynamic.p_filesz;
                  ++at)
                 at->d_tag = DT_DEBUG;
         },
         "without its end"},
        {"dynamic section outside every segment", [&](auto& b) { dynamicSegment(b).p_vaddr = 1ull << 40; },
         "outside the file's segments"},
        {"dynamic section at the end of the address space", [&](auto& b) { dynamicSegment(b).p_vaddr = ~0ull - 8; },
         "damaged dynamic section"},
        {"two dynamic sections",
         [&](auto& b) {
             // The header table has no room for another entry, so one that does not matter for
             // library requests is overwritten with a copy of the dynamic segment's header.
             for (int i = 0; i < header(b)->e_phnum; ++i)
                 if (segments(b)[i].p_type == PT_NOTE || segments(b)[i].p_type == PT_GNU_STACK) {
                     segments(b)[i] = dynamicSegment(b);
                     return;
                 }
         },
         "more than one dynamic section"},
        {"segments overlapping the dynamic section",
         [&](auto& b) {
             const auto& dynamic = dynamicSegment(b);
             // Looks for a loadable segment that does not already contain the dynamic section, so
             // that moving it creates a second claim to the same addresses.
             for (int i = 0; i < header(b)->e_phnum; ++i)
                 if (segments(b)[i].p_type == PT_LOAD &&
                     !(segments(b)[i].p_vaddr <= dynamic.p_vaddr &&
                       dynamic.p_vaddr < segments(b)[i].p_vaddr + segments(b)[i].p_memsz)) {
                     // Address and offset are both rounded down to a page, 0x3df8 to 0x3000 for
                     // instance. They then agree within the page, and the segment does not fail
                     // the check on disagreeing offsets before the overlap is seen.
                     segments(b)[i].p_vaddr = dynamic.p_vaddr / 4096 * 4096;
                     segments(b)[i].p_offset = dynamic.p_offset / 4096 * 4096;
                     // Equal sizes keep the moved segment valid on its own, as a file size above
                     // the memory size would be refused first.
                     segments(b)[i].p_filesz = segments(b)[i].p_memsz = 16;
                     return;
                 }
         },
         "where segments overlap"},
        {"segment beyond the file",
         [&](auto& b) {
             firstLoad(b).p_filesz = b.size() + 1;
             // The memory size is raised along with the file size, so the only rule broken is that
             // the segment must end within the file.
             firstLoad(b).p_memsz = b.size() + 1;
         },
         "damaged loadable segment"},
        {"segment larger in the file than in memory",
         [&](auto& b) { firstLoad(b).p_filesz = firstLoad(b).p_memsz + 1; }, "damaged loadable segment"},
        {"segment whose address and offset disagree within a page", [&](auto& b) { firstLoad(b).p_offset += 8; },
         "damaged loadable segment"},
        {"program headers beyond the file", [&](auto& b) { header(b)->e_phoff = b.size() - 8; },
         "damaged ELF program headers"},
        {"program headers of another size", [&](auto& b) { header(b)->e_phentsize = 32; },
         "damaged ELF program headers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = original;
        c.damage(bytes);
        try {
            requestsOf(bytes);
            // ADD_FAILURE records the failure without returning, so the remaining cases still run.
            ADD_FAILURE() << "read without an error";
        } catch (const SharedObjectError& error) {
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
        }
    }
}

// Every byte of the headers and the dynamic section set to 0 and to 0xff in turn, and the file cut short at
// every 64th byte: each copy reads or gives an error.
TEST(SharedObjectLibraryRequests, DamagedCopiesNeverReadOutOfBounds) {
    const std::string original = fixtureBytes("MarkerRunPath");
    Elf64_Ehdr header;
    std::memcpy(&header, original.data(), sizeof header);
    // The sweep starts at the first DT_NEEDED entry found, taken from the undamaged file.
    const std::size_t dynamic = dynamicEntryOffset(original, DT_NEEDED);
    std::vector<std::size_t> positions;
    // Covers the ELF header and the whole program header table. With the table at 64 and 11
    // entries of 56 bytes, these are positions 0 to 679.
    for (std::size_t i = 0; i < header.e_phoff + header.e_phnum * sizeof(Elf64_Phdr); ++i) positions.push_back(i);
    // 512 bytes are 32 dynamic entries of 16 bytes each; the minimum keeps the positions inside
    // the file.
    for (std::size_t i = dynamic; i < std::min(original.size(), dynamic + 512); ++i) positions.push_back(i);
    std::size_t refused = 0;
    const auto attempt = [&](std::string bytes) {
        try {
            const auto requests = requestsOf(std::move(bytes));
            // A name is cut from the file's own bytes, so one longer than the file would have been
            // read from elsewhere.
            for (const auto& name : requests.needed) EXPECT_LE(name.size(), original.size());
        } catch (const SharedObjectError&) {
            ++refused;
        }
    };
    for (const auto position : positions)
        for (const char value : {'\0', '\xff'}) {
            std::string bytes = original;
            bytes[position] = value;
            attempt(std::move(bytes));
        }
    // The first length is 0, so an empty file is tried as well.
    for (std::size_t length = 0; length < original.size(); length += 64) attempt(original.substr(0, length));
    // Shows that the damage reached the reader's checks: if every copy were accepted, the loops
    // would prove little.
    EXPECT_GT(refused, 0u);
}

}  // namespace
