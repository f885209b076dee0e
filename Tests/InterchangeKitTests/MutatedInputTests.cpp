// Damaged files must give a result or the reader's own error, never a crash or another exception: each
// shared file is read again after deterministic small mutations (bytes changed, inserted, removed, cut off).
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "InterchangeKit/EDLImporter.h"
#include "InterchangeKit/FCPXMLImporter.h"
#include "Platform/Core/RegularFile.h"
#include "Support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace InterchangeKit;

// Works on its own copy and makes one to four edits, stopping early once nothing is left. Each
// random draw is a statement of its own or the only one in its expression, which keeps the
// sequence of draws fixed.
std::string mutated(std::string bytes, std::mt19937& random) {
    static constexpr char bytesToTry[] = "0123456789:;<>&\"'/\r\n\t *#%\x80\xC3\xFF\0";
    // The length is passed because construction from a plain C string would stop at the first NUL.
    static const std::string interesting(bytesToTry, sizeof bytesToTry);  // the NUL byte too
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < edits && !bytes.empty(); ++i) {
        const std::size_t at = random() % bytes.size();
        const char byte = interesting[random() % interesting.size()];
        switch (random() % 4) {
        case 0:
            bytes[at] = byte;
            break;
        case 1:
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), byte);
            break;
        case 2:
            // Removes 1 to 16 bytes; erase stops at the end of the string if fewer remain.
            bytes.erase(at, 1 + random() % 16);
            break;
        case 3:
            bytes.resize(at);
            break;
        }
    }
    return bytes;
}

template <class Read, class Error>
void readMutations(const std::string& folder, const std::string& extension, Read read) {
    const fs::path dir = TestSupport::sharedTestDataDir() / folder;
    // The skip returns from this helper only, which is enough because the helper is the whole body
    // of each test.
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no shared test data";
    // One generator with a fixed seed runs through all files and rounds, so the bytes of a round
    // depend on the draws made before it.
    std::mt19937 random(20261215);
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != extension) continue;
        const std::string original = Platform::Core::readRegularFile(entry.path());
        for (int round = 0; round < 40; ++round) {
            const std::string bytes = mutated(original, random);
            try {
                // The reader's own error is an accepted outcome; any other standard exception is
                // reported with file and round, and the loop goes on.
                read(bytes);
            } catch (const Error&) {
            } catch (const std::exception& other) {
                ADD_FAILURE() << entry.path().filename() << " round " << round << ": " << other.what();
            }
        }
    }
}

TEST(MutatedInput, EDLReaderGivesADocumentOrItsError) {
    // Conversion runs as well as parsing, since a damaged value may pass the parser and fail
    // later.
    readMutations<void (*)(const std::string&), EDLImportError>("edl", ".edl", [](const std::string& bytes) {
        (void)EDLImporter(CoreMediaPlus::Rational(25, 1)).parse(bytes).toSequence();
    });
}

TEST(MutatedInput, FCPXMLReaderGivesRecordsOrItsError) {
    readMutations<void (*)(const std::string&), FCPXMLImportError>(
        "fcpxml", ".fcpxml", [](const std::string& bytes) { (void)FCPXMLImporter().parse(bytes).toProject(); });
}

}  // namespace
