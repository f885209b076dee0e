/*
 * Compares two builds piece by piece, one function for the segments of the composition and one for
 * the instructions of the video composition. Both walk the lists by index, so order counts as well
 * as content. Sizes are asserted before indexing; a mismatch there leaves only the helper, and the
 * calling test goes on unless it checks for a fatal failure itself.
 */
#pragma once
// Expectations that two composition builds are the same: a build made from an earlier one (patched, or reusing
// its tracks) against one made from nothing.

#include <gtest/gtest.h>

#include <string>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/VideoComposition.h"
#include "RenderEngine/CompositorInstruction.h"

namespace RenderEngineTesting {

/// The rate of the generated timelines the build tests edit.
inline constexpr int framesPerSecond = 25;
// The count stays an exact fraction, so sums of frames do not drift: frames(50) is 50/25, that is
// 2 s.
inline CoreMediaPlus::Rational frames(int count) { return CoreMediaPlus::Rational(count, framesPerSecond); }

inline void expectSameSegments(const Platform::Media::Composition& made, const Platform::Media::Composition& full) {
    using CoreMediaPlus::Rational;
    ASSERT_EQ(made.tracks().size(), full.tracks().size());
    for (std::size_t t = 0; t < full.tracks().size(); ++t) {
        const auto& a = made.tracks()[t].segments;
        const auto& b = full.tracks()[t].segments;
        ASSERT_EQ(a.size(), b.size()) << "track " << t;
        for (std::size_t s = 0; s < a.size(); ++s) {
            SCOPED_TRACE("track " + std::to_string(t) + " segment " + std::to_string(s));
            EXPECT_EQ(Rational(a[s].compositionRange.start), Rational(b[s].compositionRange.start));
            EXPECT_EQ(Rational(a[s].compositionRange.duration), Rational(b[s].compositionRange.duration));
            EXPECT_EQ(Rational(a[s].sourceRange.start), Rational(b[s].sourceRange.start));
            EXPECT_EQ(Rational(a[s].sourceRange.duration), Rational(b[s].sourceRange.duration));
            // Assets are compared by path, not by pointer, so two builds may hold separate objects
            // for the same file. The null checks let a segment without an asset be compared too.
            EXPECT_EQ(a[s].asset ? a[s].asset->path() : "", b[s].asset ? b[s].asset->path() : "");
        }
    }
}

inline void expectSameInstructions(const Platform::Media::VideoComposition& made,
                                   const Platform::Media::VideoComposition& full) {
    using CoreMediaPlus::Rational;
    using RenderEngine::CompositorInstruction;
    ASSERT_EQ(made.instructions.size(), full.instructions.size());
    for (std::size_t i = 0; i < full.instructions.size(); ++i) {
        // The cast is to a reference, so an instruction of another type throws std::bad_cast and
        // fails the test instead of being skipped.
        const auto& a = dynamic_cast<const CompositorInstruction&>(*made.instructions[i]);
        const auto& b = dynamic_cast<const CompositorInstruction&>(*full.instructions[i]);
        SCOPED_TRACE("instruction " + std::to_string(i));
        EXPECT_EQ(Rational(a.timeRange().start), Rational(b.timeRange().start));
        EXPECT_EQ(Rational(a.timeRange().end()), Rational(b.timeRange().end()));
        EXPECT_EQ(a.requiredSourceTrackIDs(), b.requiredSourceTrackIDs());
        ASSERT_EQ(a.layerInstructions().size(), b.layerInstructions().size());
        // Clip and track IDs must match exactly, so both builds have to start from the same clip
        // and track data, not from copies with new IDs.
        for (std::size_t l = 0; l < a.layerInstructions().size(); ++l) {
            EXPECT_EQ(a.layerInstructions()[l].clipID, b.layerInstructions()[l].clipID);
            EXPECT_EQ(a.layerInstructions()[l].trackID, b.layerInstructions()[l].trackID);
            EXPECT_EQ(a.layerInstructions()[l].opacity, b.layerInstructions()[l].opacity);
            EXPECT_EQ(a.layerInstructions()[l].offlineName, b.layerInstructions()[l].offlineName);
        }
        ASSERT_EQ(a.transitions().size(), b.transitions().size());
        // Only the properties named here are compared; one added to a transition or layer needs
        // its own line to be covered.
        for (std::size_t n = 0; n < a.transitions().size(); ++n) {
            EXPECT_EQ(Rational(a.transitions()[n].start), Rational(b.transitions()[n].start));
            EXPECT_EQ(a.transitions()[n].fromTrackID, b.transitions()[n].fromTrackID);
        }
    }
}

}  // namespace RenderEngineTesting
