// One image recipe rendered from several threads at once, as the compositor and the viewers do. The
// renders inside the threads use one thread each, so that a ThreadSanitizer run sees only our own
// synchronisation (libtbb is not instrumented, and its hand-offs between workers look like races).

#include <gtest/gtest.h>

#include <thread>

#include "ImagingTestSupport.h"
#include "Platform/Imaging/BlendFilters.h"
#include "Platform/Imaging/BlurFilters.h"
#include "Platform/Imaging/ColorFilters.h"
#include "Platform/Imaging/FilterNames.h"
#include "Platform/Imaging/FilterRegistry.h"

namespace {

using namespace Platform::Imaging;
using namespace ImagingTest;

TEST(ConcurrentRendering, ThreadsRenderingOneRecipeGetTheSamePixels) {
    const Bgra8Frame frame = realFrame(160, 120);
    const Image source = Image::fromPixels(frame.view(), ColorSpace::sRGB);
    // Point filters, a materialising blur, resampling and a blend in one graph, sharing the source.
    const Image graded = vibrance(exposureAdjust(source, 0.4), 0.3);
    const Image blurred = gaussianBlur(source.clampedToExtent(), 6).cropped(source.extent());
    const Image recipe = blend(graded.translated(10.5, -3.25), blurred, BlendMode::screen);
    const PixelRect bounds{0, 0, 160, 120};
    const auto renderWith = [&](const Renderer& renderer, const Image& image) {
        Bgra8Frame out{160, 120, std::vector<std::uint8_t>(std::size_t(160) * 120 * 4)};
        renderer.render(image, {out.bytes.data(), 160, 120, 160 * 4, PixelFormat::bgra8}, bounds, ColorSpace::sRGB);
        return out;
    };
    const Bgra8Frame expected = renderWith(Renderer({1}), recipe);
    // Splitting the frame across threads changes nothing.
    EXPECT_EQ(renderWith(Renderer({2}), recipe).bytes, expected.bytes);
    EXPECT_EQ(renderWith(Renderer(), recipe).bytes, expected.bytes);

    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        threads.emplace_back([&, t] {
            const Renderer renderer({1});
            for (int round = 0; round < 5; ++round) {
                // Each thread also goes through the shared registry.
                const Image mine = FilterRegistry::shared().apply(FilterName::hueAdjust,
                                                                  {{"inputImage", recipe}, {"inputAngle", 0.0}});
                if (renderWith(renderer, mine).bytes != expected.bytes) ++mismatches[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
