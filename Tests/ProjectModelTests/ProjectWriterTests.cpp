// The project writer refuses non-finite numbers wherever they sit, naming the key path, and writes nothing.

#include "ProjectFixtures.h"

#include "ProjectModel/ProjectFileFormat.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace ProjectModel;
using namespace ProjectModelTests;
using CoreMediaPlus::ParameterValue;
using Platform::Core::Json::EncodeError;

namespace {

// NaN is unequal even to itself, so a written and reread value could not be compared. The cases
// check the reported key path instead.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Returns a reference into the project, so a change made through it is seen by the encoder. The
// sample project must have a clip in its first track.
ClipData& firstClip(Project& project) { return project.sequences[0].tracks[0].clips[0]; }

}  // namespace

TEST(ProjectWriter, NonFiniteNumbersAreRefusedWithTheirKeyPath) {
    const std::string clip = "sequences[0].tracks[0].clips[0]";
    // Paths follow the written form, not the C++ members: position and scale are arrays, so y
    // becomes [1] and x becomes [0].
    const std::pair<std::function<void(Project&)>, std::string> cases[] = {
        {[](Project& p) { firstClip(p).opacity = notANumber; }, clip + ".opacity"},
        {[](Project& p) { firstClip(p).volume = infinity; }, clip + ".volume"},
        {[](Project& p) { firstClip(p).rotation = -infinity; }, clip + ".rotation"},
        {[](Project& p) { firstClip(p).position.y = notANumber; }, clip + ".position[1]"},
        {[](Project& p) { firstClip(p).scale.x = infinity; }, clip + ".scale[0]"},
        {[](Project& p) {
             firstClip(p).effects[0].parameters.insert_or_assign("radius", ParameterValue::ofFloat(notANumber));
         },
         clip + ".effects[0].parameters.radius.float._0"},
        {[](Project& p) {
             // The space in the key makes the path use quoted brackets instead of a dot, and the
             // infinite second component is reported as g.
             firstClip(p).effects[0].parameters.insert_or_assign("tint color",
                                                                 ParameterValue::ofColor(1, infinity, 0, 1));
         },
         clip + ".effects[0].parameters[\"tint color\"].color.g"},
        {[](Project& p) {
             // at() throws when the sample effect has no "radius" keyframes, and the index needs
             // at least two of them.
             firstClip(p).effects[0].keyframes.at("radius")[1].value = ParameterValue::ofPoint(notANumber, 0);
         },
         clip + ".effects[0].keyframes.radius[1].value.point.x"},
        {[](Project& p) {
             firstClip(p).speedRamp = CoreMediaPlus::TimeRemapCurve::constantSpeed(1.0, 2.0);
             firstClip(p).speedRamp->keyframes[1].outputTime = infinity;
         },
         clip + ".speedRamp.keyframes[1].outputTime"},
    };
    for (const auto& [change, path] : cases) {
        // Each case starts from a new project, so just one number is non-finite and only one path
        // can be reported.
        Project project = sampleProject("Non-finite");
        change(project);
        try {
            ProjectFileFormat::encode(project);
            ADD_FAILURE() << "written without an error: " << path;
        } catch (const EncodeError& error) {
            // rfind from position 0 tests for a prefix. The added colon and space mark the end of
            // the path, so a longer path with the same beginning does not pass.
            EXPECT_EQ(std::string(error.what()).rfind(path + ": ", 0), 0u) << error.what();
        }
    }
}

TEST(ProjectWriter, TextThatIsNotUtf8IsRefused) {
    Project project = sampleProject("Bad text");
    // The byte C3 opens a two-byte sequence, but 28 is not a continuation byte.
    project.metadata.author = "\xc3\x28";
    EXPECT_THROW(ProjectFileFormat::encode(project), EncodeError);
}
