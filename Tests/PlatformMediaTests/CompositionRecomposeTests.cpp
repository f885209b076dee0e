// A composition source composing again the frame it jumped to, and the few it made after it (what a paused
// player does when an effect changes), from the very frames it decoded for them: its decoders, moved on past
// them, would decode again from the key frame before. Composing on past those frames lets them go.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "MediaTestSupport.h"
#include "PlayerTestSupport.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/Internal/PlaybackVideoSource.h"
#include "Platform/Media/MediaAsset.h"

namespace {

using namespace Platform::Media;
using namespace MediaTestSupport;
using Platform::Core::MediaTime;

// The clip's 4 s (25 fps, a key frame every 25 frames) on one track, composed with its frames' own timing.
std::shared_ptr<const Composition> wholeClip() {
    auto composition = std::make_shared<Composition>();
    const MediaTimeRange range{MediaTime(0, 1), MediaTime(4, 1)};
    composition->insertSegment(composition->addTrack(MediaKind::video),
                               std::make_shared<MediaAsset>(playerClip(PlayerClip::shortGroups)), 0, range, range);
    return composition;
}

TEST(CompositionRecompose, TheFramesAfterAJumpAreComposedAgainFromTheFramesDecodedForThem) {
    const struct {
        const char* name;
        std::int64_t kept;      // frames kept from each jump on
        int composedAfterJump;  // frames composed after the jump's own before it is made again
        bool fromKeptFrames;    // whether the second jump shows the frames decoded for the first
    } cases[] = {
        {"a paused player's frames", 4, 3, true},
        {"none kept", 0, 3, false},
        {"composed on past the kept frames (playing)", 4, 5, false},
    };
    const MediaTime jump(32, 25);  // mid-group: decoding it again starts at frame 25
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = Internal::makeCompositionVideoSource(wholeClip(), nullptr, {.keptFramesAfterJump = c.kept});
        ASSERT_NE(source, nullptr);
        // Held on to, so a decoder decoding them again cannot write into the same pixels.
        std::vector<VideoFrame> first = {source->frameAt(jump)};
        for (int i = 0; i < c.composedAfterJump; ++i) first.push_back(*source->nextFrame());

        std::vector<VideoFrame> again = {source->frameAt(jump)};
        for (int i = 0; i < 3; ++i) again.push_back(*source->nextFrame());
        for (std::size_t i = 0; i < again.size(); ++i) {
            EXPECT_EQ(frameIndexOf(again[i]), 32 + static_cast<int>(i));
            EXPECT_EQ(frameIndexOf(first[i]), 32 + static_cast<int>(i));
            EXPECT_EQ(again[i].plane(0).data == first[i].plane(0).data, c.fromKeptFrames) << "frame " << 32 + i;
        }
    }
}

}  // namespace
