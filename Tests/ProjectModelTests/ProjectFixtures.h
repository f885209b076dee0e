#pragma once
// Shared fixtures of the project model tests: the golden files and small projects built in code.

#include "ProjectModel/Project.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace ProjectModelTests {

/// The folder of golden project files kept beside these tests.
std::filesystem::path goldenDir();
/// The bytes of one golden file.
std::string readGolden(std::string_view name);

/// A UUID from its text; the test fails loudly on a typo.
Platform::Core::Uuid uuid(std::string_view text);
/// The time point of ISO 8601 text.
Platform::Core::Dates::TimePoint date(std::string_view text);

/// A clip with neutral transform values and no effects or ramp.
ProjectModel::ClipData plainClip(CoreMediaPlus::Rational startTime, CoreMediaPlus::Rational sourceIn,
                                 CoreMediaPlus::Rational sourceOut, CoreMediaPlus::Rational speed);

/// A project with one sequence of one video track holding `clipCount` clips back to back, each with one effect,
/// one marker and one bin item. Ids follow from `seed`, so two calls with the same arguments are equal.
ProjectModel::Project sampleProject(std::string name, int clipCount = 3, int seed = 1);

}  // namespace ProjectModelTests
