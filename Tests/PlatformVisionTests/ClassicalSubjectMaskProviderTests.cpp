/*
 * Paints small synthetic pictures whose subject pixels are known exactly, then checks what the
 * mask provider finds in them. A shape function decides which subject owns each pixel, and
 * painting turns it into both the RGBA bytes and the truth mask, so the two agree by construction.
 * Tests pass a view of the picture to foregroundInstances and feed its result to scaledMask, which
 * gives a matte at picture size to compare with the truth. The remaining tests cover flat,
 * default-constructed and tiny frames, and a provider whose cascade folder does not exist.
 */
#include "Platform/Vision/ClassicalSubjectMaskProvider.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Platform::Vision;

using Colour = std::array<std::uint8_t, 3>;

// An RGBA picture painted pixel by pixel, with the truth of where the subject is.
struct Scene {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    // Holds the subject's number at each pixel, 0 for backdrop, so it is not a 0-to-255 coverage
    // mask.
    Mask truth;

    // The view points into `rgba`, so the scene must outlive it; rows are packed, with a stride of
    // width * 4 bytes.
    FrameView view() const { return {rgba.data(), width, height, std::ptrdiff_t(width) * 4}; }
};

using Shape = std::function<int(int x, int y)>;  // 0 outside every subject, else the subject's number

// A plain backdrop with subjects filled with random 4×4 blocks of `palette` colours.
Scene paint(int width, int height, Colour backdrop, const std::vector<Colour>& palette, const Shape& shape) {
    Scene scene{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4), Mask(width, height)};
    // The fixed seed paints the same picture on every run, so a score near a threshold does not
    // vary.
    std::mt19937 random(7);
    // The extra column and row hold the partial blocks at the right and bottom edges: a width of 7
    // gives 7 / 4 + 1 = 2 columns, and x = 6 falls in column 1.
    std::vector<Colour> blocks(std::size_t((width / 4 + 1) * (height / 4 + 1)));
    for (auto& block : blocks) block = palette[random() % palette.size()];
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int subject = shape(x, y);
            const Colour c = subject ? blocks[std::size_t((y / 4) * (width / 4 + 1) + x / 4)] : backdrop;
            std::uint8_t* p = &scene.rgba[(std::size_t(y) * width + x) * 4];
            p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
            scene.truth.at(x, y) = std::uint8_t(subject);
        }
    }
    return scene;
}

Shape ellipse(double cx, double cy, double rx, double ry, int number = 1) {
    return [=](int x, int y) {
        // Adding 0.5 measures from the pixel's centre. With cx = 240 and rx = 90, on the middle
        // row x = 329 gives 89.5 / 90 and is inside, while x = 330 gives 90.5 / 90 and is outside.
        const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
        return dx * dx + dy * dy <= 1 ? number : 0;
    };
}

// Head and shoulders cut off by the bottom edge, as people usually are.
Shape bust(int width, int height) {
    const Shape head = ellipse(width * 0.5, height * 0.3, width * 0.1, height * 0.16);
    return [=](int x, int y) {
        // At 480×320 the torso starts just below y = 144 while the head reaches down to about 147,
        // so the two overlap and form one connected subject.
        const bool torso = y > height * 0.45 && x > width * 0.3 && x < width * 0.7;
        return (head(x, y) || torso) ? 1 : 0;
    };
}

// Stray pixels count against the score as well as missed ones: finding 90 of 100 true pixels plus
// 10 wrong ones gives 90 / 110, about 0.82. Both masks must have the same size, since one index
// walks both; two empty masks score 1.
double intersectionOverUnion(const Mask& coverage, const Mask& truth) {
    std::int64_t both = 0, either = 0;
    for (std::size_t i = 0; i < truth.bytes.size(); ++i) {
        const bool predicted = coverage.bytes[i] >= 128, actual = truth.bytes[i] != 0;
        both += predicted && actual;
        either += predicted || actual;
    }
    return either ? double(both) / double(either) : 1.0;
}

const std::vector<Colour> warm{{200, 60, 40}, {230, 180, 50}, {150, 40, 90}, {240, 120, 90}, {120, 70, 30}};

struct MatteCase {
    std::string name;
    Scene scene;
};

TEST(ClassicalSubjectMaskProvider, TexturedSubjectOverPlainBackdropGivesAccurateMatte) {
    const Colour slate{70, 100, 140};
    const std::vector<MatteCase> cases{
        {"centred ellipse", paint(480, 320, slate, warm, ellipse(240, 160, 90, 110))},
        {"bust touching the bottom edge", paint(480, 320, slate, warm, bust(480, 320))},
        // Half the texture is the backdrop's own colour: only texture and region filling find those pixels.
        {"texture sharing the backdrop colour",
         paint(480, 320, slate, {slate, {220, 220, 60}}, ellipse(200, 150, 80, 90))},
        {"small off-centre subject", paint(640, 360, {30, 140, 60}, warm, ellipse(480, 120, 50, 60))},
    };
    for (const auto& [name, scene] : cases) {
        SCOPED_TRACE(name);
        ClassicalSubjectMaskProvider provider;
        const auto instances = provider.foregroundInstances(scene.view());
        ASSERT_TRUE(instances.has_value());
        ASSERT_FALSE(instances->instances.empty());
        // Passing every instance found merges them into one matte, so a subject split into several
        // instances is still scored whole.
        const auto coverage = provider.scaledMask(*instances, instances->instances, scene.width, scene.height);
        ASSERT_TRUE(coverage.has_value());
        ASSERT_EQ(coverage->width, scene.width);
        ASSERT_EQ(coverage->height, scene.height);
        EXPECT_GT(intersectionOverUnion(*coverage, scene.truth), 0.8);
    }
}

TEST(ClassicalSubjectMaskProvider, SeparateSubjectsAreSeparateInstancesLargestFirst) {
    // The ellipses are 105 pixels apart at their nearest, and the larger is numbered 1 to match
    // the largest-first labels expected below.
    const Shape two = [big = ellipse(150, 160, 80, 100), small = ellipse(380, 160, 45, 55, 2)](int x, int y) {
        return big(x, y) ? big(x, y) : small(x, y);
    };
    const Scene scene = paint(480, 320, {70, 100, 140}, warm, two);
    ClassicalSubjectMaskProvider provider;
    const auto instances = provider.foregroundInstances(scene.view());
    ASSERT_TRUE(instances.has_value());
    ASSERT_EQ(instances->instances, (std::vector<std::uint8_t>{1, 2}));

    // Label 1 covers the big subject, label 2 the small one.
    const auto labelAt = [&](int x, int y) {
        // The label map may have a different size from the picture, so coordinates are scaled;
        // multiplying before dividing keeps the integer division from truncating to 0.
        return instances->labels.at(x * instances->labels.width / scene.width,
                                    y * instances->labels.height / scene.height);
    };
    EXPECT_EQ(labelAt(150, 160), 1);
    EXPECT_EQ(labelAt(380, 160), 2);
    EXPECT_EQ(labelAt(20, 20), 0);

    const std::array<std::uint8_t, 1> smallOnly{2};
    const auto coverage = provider.scaledMask(*instances, smallOnly, scene.width, scene.height);
    ASSERT_TRUE(coverage.has_value());
    EXPECT_EQ(coverage->at(150, 160), 0);
    EXPECT_EQ(coverage->at(380, 160), 255);
}

TEST(ClassicalSubjectMaskProvider, NothingStandsOutOfAPlainOrEmptyFrame) {
    // The shape returns 0 everywhere, so no palette colour reaches the picture and it is uniformly
    // grey.
    const Scene plain = paint(320, 240, {90, 90, 90}, warm, [](int, int) { return 0; });
    ClassicalSubjectMaskProvider provider;
    EXPECT_FALSE(provider.foregroundInstances(plain.view()).has_value());
    EXPECT_FALSE(provider.personMask(plain.view()).has_value());  // no face to start from
    EXPECT_FALSE(provider.foregroundInstances(FrameView{}).has_value());
    EXPECT_FALSE(provider.personMask(FrameView{}).has_value());
}

TEST(ClassicalSubjectMaskProvider, TinyAndThinFramesAreAnsweredWithoutErrors) {
    ClassicalSubjectMaskProvider provider;
    for (const auto& [w, h] : {std::pair{2, 2}, std::pair{2, 1000}, std::pair{1000, 3}, std::pair{7, 5}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        // At 2×2 and 2×1000 no pixel centre falls inside the ellipse, so those frames are pure
        // backdrop; 7×5 gets a 3×3 subject. Only the absence of exceptions is checked, not whether
        // anything is found.
        const Scene scene = paint(w, h, {70, 100, 140}, warm, ellipse(w / 2.0, h / 2.0, w / 4.0, h / 4.0));
        EXPECT_NO_THROW(provider.foregroundInstances(scene.view()));
        EXPECT_NO_THROW(provider.personMask(scene.view()));
    }
}

TEST(ClassicalSubjectMaskProvider, WorksWithoutCascades) {
    const Scene scene = paint(320, 240, {70, 100, 140}, warm, ellipse(160, 120, 60, 70));
    ClassicalSubjectMaskOptions options;
    options.cascadeFolder = "/nonexistent";
    ClassicalSubjectMaskProvider provider(options);
    EXPECT_TRUE(provider.foregroundInstances(scene.view()).has_value());
    EXPECT_FALSE(provider.personMask(scene.view()).has_value());
}

}  // namespace
