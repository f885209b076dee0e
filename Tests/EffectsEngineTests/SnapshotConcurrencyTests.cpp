// One thread edits an effect stack while another renders frames from its snapshots. Run under
// ThreadSanitizer (ORVANTA_TSAN) this shows that render threads never touch live models; in any build it
// shows that every frame sees one consistent state.

#include "EffectsEngine/BuiltInEffects.h"
#include "EffectsEngine/EffectStack.h"
#include "EffectsEngine/EffectStackRenderer.h"
#include "Platform/Imaging/Renderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

namespace {

using namespace EffectsEngine;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::ParameterValues;
using CoreMediaPlus::Rational;
using Platform::Core::Uuid;
namespace Imaging = Platform::Imaging;

// Enough edits that many of them fall while a frame is being drawn; the revision check at the end
// also counts on it.
constexpr int editCount = 10'000;

TEST(EffectStackConcurrency, EditorAndRendererShareOnlySnapshots) {
    EffectStack stack;
    auto controls = std::make_shared<EffectInstance>(Uuid::random(), "builtin.colorControls", "Color Controls",
                                                     BuiltInEffects::defaultValues("builtin.colorControls"));
    auto exposure = std::make_shared<EffectInstance>(Uuid::random(), "builtin.exposure", "Exposure",
                                                     BuiltInEffects::defaultValues("builtin.exposure"));
    stack.append(controls);
    stack.append(exposure);

    // The 8 by 8 crop matches the output buffer, and so small a frame renders quickly, giving more
    // snapshots during the edits.
    const auto frame = Imaging::Image::constantColor(Imaging::Color{0.3, 0.5, 0.7, 1}).cropped({0, 0, 8, 8});
    std::atomic<bool> editing{true};
    std::latch rendererStarted(1);
    // Plain ints are enough: the render thread alone touches them until join(), which makes its
    // writes visible to the expectations below.
    int framesRendered = 0, inconsistentFrames = 0, revisionsGoingBack = 0;

    std::thread renderThread([&] {
        EffectStackRenderer effects;
        Imaging::Renderer pixels({.maxThreads = 1});
        Imaging::PixelBuffer output(8, 8, Imaging::PixelFormat::bgra8);
        std::uint64_t lastRevision = 0;
        bool started = false;
        while (editing.load() || framesRendered == 0) {
            // The checks and the render must share this one snapshot, as a second call could
            // already hold a later edit.
            const auto snapshot = stack.snapshot();  // once per frame
            // An equal revision is fine, since two frames may fall between the same edits.
            if (snapshot->revision < lastRevision) ++revisionsGoingBack;
            lastRevision = snapshot->revision;
            // Runs from 0 to 59/30 s and starts over, the same span in which the editor sets its
            // keyframes.
            const Rational time(framesRendered % 60, 30);
            for (const auto& effect : snapshot->activeEffects()) {
                const auto values = effect->currentValues(time);
                // The editor always writes contrast = brightness + 1 in one edit.
                if (effect->pluginID == "builtin.colorControls" &&
                    values.floatValue("contrast", 0) != values.floatValue("brightness", 0) + 1)
                    ++inconsistentFrames;
            }
            pixels.render(effects.apply(*snapshot, frame, time), output.view(), {0, 0, 8, 8},
                          Imaging::ColorSpace::sRGB);
            ++framesRendered;
            if (!started) {
                started = true;
                rendererStarted.count_down();
            }
        }
    });

    // Holds the edits back until one frame is done, or the loop could end before the thread had
    // started. That first frame therefore sees the default values, which must also keep contrast =
    // brightness + 1.
    rendererStarted.wait();
    for (int i = 0; i < editCount; ++i) {
        // From -0.5 (i = 0) to 0.495 (i = 199), then again; each edit thus differs from the one
        // before.
        const double brightness = (i % 200) / 200.0 - 0.5;
        // All three values go in one call: set one by one, a snapshot between them could hold the
        // new brightness with the old contrast.
        controls->setParameters(ParameterValues({{"brightness", ParameterValue::ofFloat(brightness)},
                                                 {"contrast", ParameterValue::ofFloat(brightness + 1)},
                                                 {"saturation", ParameterValue::ofFloat(1)}}));
        exposure->setParameter("ev", ParameterValue::ofFloat((i % 7) - 3.0));
        if (i % 3 == 0) exposure->setEnabled(!exposure->isEnabled());
        if (i % 11 == 0) stack.setEnabled(!stack.isEnabled());
        if (i % 50 == 0) {
            // Only saturation gets keyframes, so brightness and contrast keep their relation at
            // any time. The times repeat after six additions: 0, 50/30, 40/30, 30/30, 20/30,
            // 10/30.
            controls->addKeyframe("saturation", {Rational(i % 60, 30), ParameterValue::ofFloat(i % 3),
                                                 KeyframeTrack::Keyframe::Linear{}});
        }
        if (i % 500 == 0) stack.move(0, 2);
    }
    editing.store(false);
    renderThread.join();

    EXPECT_GT(framesRendered, 0);
    EXPECT_EQ(inconsistentFrames, 0);
    EXPECT_EQ(revisionsGoingBack, 0);
    // Each pass makes two unconditional parameter edits, so 10,000 passes give at least 20,000
    // revisions; toggles, keyframes and moves can only add to that.
    EXPECT_GE(stack.snapshot()->revision, static_cast<std::uint64_t>(2 * editCount));
}

}  // namespace
