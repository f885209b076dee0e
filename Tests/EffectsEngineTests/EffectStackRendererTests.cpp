/*
 * Renders effects through an EffectStackRenderer and compares the result with the plain imaging
 * filters or with the untouched frame. One path hands a single effect state to applyEffect and
 * compares rendered pixels; the other passes stack snapshots to apply and compares image recipes
 * or the number of cached effects. The renderer keeps state between calls, so the tests reuse one
 * instance across cases and frames on purpose. Stacks are edited live, and a new snapshot has to
 * be taken after each edit for the renderer to see it.
 */
#include "EffectsEngine/BuiltInEffects.h"
#include "EffectsEngine/EffectStackRenderer.h"
#include "Platform/Imaging/ColorFilters.h"
#include "Platform/Imaging/Renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace EffectsEngine;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::ParameterValues;
using CoreMediaPlus::Rational;
using Platform::Core::Uuid;
namespace Imaging = Platform::Imaging;

// A 4×4 frame of distinct sRGB colours.
Imaging::Image distinctColoursFrame() {
    // Red depends only on the column and green only on the row, so no two pixels are equal and a
    // swapped or shifted pixel would show up in a comparison.
    Imaging::PixelBuffer pixels(4, 4, Imaging::PixelFormat::rgba8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Rows are addressed through bytesPerRow because a row may be longer than its 16 bytes
            // of pixels.
            std::uint8_t* p = pixels.data() + y * pixels.bytesPerRow() + x * 4;
            // Red runs from 40 to 190 and green from 30 to 210, so the casts to a byte never wrap.
            p[0] = static_cast<std::uint8_t>(40 + 50 * x);
            p[1] = static_cast<std::uint8_t>(30 + 60 * y);
            p[2] = 128;
            p[3] = 255;
        }
    return Imaging::Image::fromPixels(std::move(pixels), Imaging::ColorSpace::sRGB);
}

// One render thread: the point here is the effect plumbing, and oneTBB's own scheduling, which
// ThreadSanitizer cannot see into, would only add noise to the sanitizer run.
std::vector<float> pixelsOf(const Imaging::Image& image) {
    const auto buffer =
        Imaging::Renderer({.maxThreads = 1})
            .render(image, {0, 0, 4, 4}, Imaging::PixelFormat::rgbaFloat, Imaging::ColorSpace::extendedLinearSRGB);
    // Sixteen pixels of four floats each. Copying row by row, 16 floats at a time, leaves out any
    // padding at the row ends, whose contents would make equal images compare unequal.
    std::vector<float> values(16 * 4);
    for (int y = 0; y < 4; ++y)
        std::memcpy(&values[y * 16], buffer.data() + y * buffer.bytesPerRow(), 16 * sizeof(float));
    return values;
}

// Builds the state directly, without a live EffectInstance or a stack, since applyEffect takes a
// state. The new id makes each case a separate instance to the renderer.
EffectInstance::State stateOf(std::string pluginID, ParameterValues::Map parameters) {
    EffectInstance::State state;
    state.id = Uuid::random();
    state.pluginID = std::move(pluginID);
    state.parameters = ParameterValues(std::move(parameters));
    return state;
}

TEST(EffectStackRenderer, BuiltInAndRawFilterEffectsRenderLikeTheFiltersThemselves) {
    const auto frame = distinctColoursFrame();
    struct Case {
        std::string name;
        EffectInstance::State effect;
        Imaging::Image expected;
    };
    // Built-in effects take short keys such as ev, while a raw filter name takes the filter's own
    // keys such as inputEV. The default colour controls must change nothing, and an unknown filter
    // must return the frame, so both expect the frame itself.
    const std::vector<Case> cases{
        {"brightness", stateOf("builtin.brightness", {{"brightness", ParameterValue::ofFloat(0.1)}}),
         Imaging::colorControls(frame, {.brightness = 0.1})},
        {"color controls", stateOf("builtin.colorControls", BuiltInEffects::defaultValues("builtin.colorControls")),
         frame},
        {"exposure", stateOf("builtin.exposure", {{"ev", ParameterValue::ofFloat(-1.5)}}),
         Imaging::exposureAdjust(frame, -1.5)},
        {"gamma", stateOf("builtin.gamma", {{"gamma", ParameterValue::ofFloat(2)}}), Imaging::gammaAdjust(frame, 2)},
        {"raw filter name", stateOf("CIExposureAdjust", {{"inputEV", ParameterValue::ofFloat(0.5)}}),
         Imaging::exposureAdjust(frame, 0.5)},
        {"unknown filter name", stateOf("NoSuchFilter", {{"inputEV", ParameterValue::ofFloat(3)}}), frame},
    };
    // The same renderer serves all cases, so an effect kept from one row must not be applied in a
    // later one.
    EffectStackRenderer renderer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The floats are compared exactly, without a tolerance: an effect has to end up in the
        // same computation as the direct filter call.
        EXPECT_EQ(pixelsOf(renderer.applyEffect(c.effect, frame, Rational(1, 1))), pixelsOf(c.expected));
    }
}

TEST(EffectStackRenderer, KeepsOneFilterEffectPerBuiltInInstance) {
    EffectStack stack;
    stack.append(std::make_shared<EffectInstance>(Uuid::random(), "builtin.removeBackground", "Remove Background",
                                                  BuiltInEffects::defaultValues("builtin.removeBackground")));
    stack.append(std::make_shared<EffectInstance>(Uuid::random(), "builtin.vibrance", "Vibrance",
                                                  BuiltInEffects::defaultValues("builtin.vibrance")));
    stack.append(std::make_shared<EffectInstance>(Uuid::random(), "CIVibrance", "Raw", ParameterValues::Map{}));

    EffectStackRenderer renderer;
    const auto frame = distinctColoursFrame();
    // Three passes at different times over the same three instances. The count must stay at the
    // two built-in instances instead of growing with each frame to six.
    for (int i = 0; i < 3; ++i) renderer.apply(*stack.snapshot(), frame, Rational(i, 30));
    EXPECT_EQ(renderer.cachedEffectCount(), 2u);  // raw filter names are never kept

    // A 4 × 4 gradient has no subject to separate, so background removal passes it through.
    EffectStack removal;
    // The second stack holds the same instance as the first, so the renderer meets an effect it
    // has already worked with.
    removal.append(stack.effects()[0]);
    EXPECT_TRUE(renderer.apply(*removal.snapshot(), frame, Rational(1, 30)).isSameRecipe(frame));
}

TEST(EffectStackRenderer, SwitchedOffStackOrEffectsLeaveTheFrameAlone) {
    EffectStack stack;
    auto effect = std::make_shared<EffectInstance>(Uuid::random(), "builtin.exposure", "Exposure",
                                                   ParameterValues::Map{{"ev", ParameterValue::ofFloat(2)}});
    stack.append(effect);
    EffectStackRenderer renderer;
    const auto frame = distinctColoursFrame();
    // Establishes that the exposure does alter the frame, without which the comparisons below
    // would pass for an effect that never does anything.
    EXPECT_FALSE(renderer.apply(*stack.snapshot(), frame, Rational(0, 1)).isSameRecipe(frame));

    effect->setEnabled(false);
    EXPECT_TRUE(renderer.apply(*stack.snapshot(), frame, Rational(0, 1)).isSameRecipe(frame));
    // The effect is switched back on before the stack is switched off, so the last check depends
    // on the stack's switch alone.
    effect->setEnabled(true);
    stack.setEnabled(false);
    EXPECT_TRUE(renderer.apply(*stack.snapshot(), frame, Rational(0, 1)).isSameRecipe(frame));
}

}  // namespace
