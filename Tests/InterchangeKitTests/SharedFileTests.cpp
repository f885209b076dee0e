// Every EDL and FCPXML file written by other programs in the shared test data, read in place: each
// must import, and what it imports must match its golden dump (checked by hand against the file once).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "InterchangeDump.h"
#include "InterchangeKit/EDLImporter.h"
#include "InterchangeKit/FCPXMLImporter.h"
#include "InterchangeKit/FrameRate.h"
#include "Platform/Core/RegularFile.h"
#include "Support/SharedEDLRates.h"
#include "Support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace InterchangeKit;
using CoreMediaPlus::Rational;

std::vector<fs::path> filesIn(const std::string& folder, const std::string& extension) {
    std::vector<fs::path> files;
    const fs::path dir = TestSupport::sharedTestDataDir() / folder;
    if (!fs::is_directory(dir)) return files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == extension) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

Rational edlRate(const std::string& name) { return TestSupport::sharedEDLRate(name); }

TEST(SharedInterchangeFiles, EveryEDLImportsAsItsGoldenDump) {
    const auto files = filesIn("edl", ".edl");
    if (files.empty()) GTEST_SKIP() << "no shared EDL files under " << TestSupport::sharedTestDataDir();
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string bytes = Platform::Core::readRegularFile(file);
        const auto document = EDLImporter(edlRate(file.filename().string())).parse(bytes);
        EXPECT_FALSE(document.events.empty());
        const std::string dump = InterchangeTesting::dumpEDL(document);
        EXPECT_EQ(dump, InterchangeTesting::goldenText(file.stem().string() + ".edl", dump));
    }
}

TEST(SharedInterchangeFiles, EveryFCPXMLImportsAsItsGoldenDump) {
    const auto files = filesIn("fcpxml", ".fcpxml");
    if (files.empty()) GTEST_SKIP() << "no shared FCPXML files under " << TestSupport::sharedTestDataDir();
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string bytes = Platform::Core::readRegularFile(file);
        const auto project = FCPXMLImporter().parse(bytes);
        const std::string dump = InterchangeTesting::dumpFCPXML(project);
        EXPECT_EQ(dump, InterchangeTesting::goldenText(file.stem().string() + ".fcpxml", dump));
    }
}

fs::path shared(const std::string& relative) { return TestSupport::sharedTestDataDir() / relative; }

TEST(SharedInterchangeFiles, NamedFeatures) {
    if (!fs::exists(shared("edl"))) GTEST_SKIP() << "no shared test data";
    const auto edl = [](const std::string& name, Rational rate) {
        return EDLImporter(rate).parse(Platform::Core::readRegularFile(shared("edl/" + name)));
    };
    // Source and record lengths that differ are reported, not silently taken.
    const auto mismatch = edl("otio_timecode_mismatch.edl", Rational(25, 1));
    ASSERT_FALSE(mismatch.diagnostics.empty());
    EXPECT_NE(mismatch.diagnostics.front().message.find("frames long"), std::string::npos);
    // Four- and six-digit event numbers, no FCM line.
    const auto fourDigits = edl("pycmx_ISSUE_19_unusual01.edl", Rational(24, 1));
    EXPECT_FALSE(fourDigits.hasFrameCodeMode);
    EXPECT_EQ(fourDigits.events.front().eventNumber, 1);
    EXPECT_EQ(fourDigits.events.front().reelName, "Z125C001_220217_ROLX");
    EXPECT_EQ(edl("pycmx_cdl_frmc_example01.edl", Rational(24, 1)).events.front().eventNumber, 1);

    const auto fcpxml = [](const std::string& name) {
        return FCPXMLImporter().parse(Platform::Core::readRegularFile(shared("fcpxml/" + name)));
    };
    const auto dropFrame = fcpxml("dawfilekit_29.97d.fcpxml");
    EXPECT_TRUE(dropFrame.dropFrame);
    EXPECT_EQ(dropFrame.frameRate(), Rational(30000, 1001));
    // The conform rate: 25 fps media in a 24 fps sequence plays frame for frame, at 24/25 speed.
    const auto conformed = fcpxml("dawfilekit_24With25Media.fcpxml");
    ASSERT_EQ(conformed.tracks.size(), 1u);
    ASSERT_EQ(conformed.tracks[0].clips.size(), 2u);
    const auto& second = conformed.tracks[0].clips[1];
    EXPECT_EQ(second.speed, Rational(24, 25));
    EXPECT_EQ(second.duration, Rational(3551, 24));
    // The clip plays the asset to its end (142.04 s of 25 fps media).
    EXPECT_EQ(second.start + second.duration * second.speed, Rational(142040, 1000));
}

}  // namespace
