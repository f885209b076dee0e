// The title facade through the real engine: presets, renders, and the generator table's create, update,
// restyle and remove.

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "OrvantaAPI/Facades/TitleAPI.h"
#include "Platform/Imaging/Renderer.h"

using namespace OrvantaAPITesting;
using CoreMediaPlus::Rational;
using EffectsEngine::TitleTemplate;

namespace {

using TitleAPITest = EngineTest;

// Pixels drawn (alpha above 0) in a picture of 640 × 360.
int coveredPixels(const Platform::Imaging::Image& image) {
    const auto pixels = Platform::Imaging::Renderer().render(
        image, {0, 0, 640, 360}, Platform::Imaging::PixelFormat::rgba8, Platform::Imaging::ColorSpace::sRGB);
    int covered = 0;
    for (int row = 0; row < 360; ++row)
        for (int x = 0; x < 640; ++x) covered += pixels.view().row(row)[4 * x + 3] > 0;
    return covered;
}

}  // namespace

TEST_F(TitleAPITest, PresetsAndRenders) {
    auto& titles = engine->titles();
    const auto templates = titles.availableTemplates();
    ASSERT_EQ(templates.size(), 3u);
    EXPECT_EQ(templates[0], TitleTemplate::lowerThird(""));
    EXPECT_EQ(templates[1], TitleTemplate::centerTitle(""));
    EXPECT_EQ(templates[2], TitleTemplate::creditsCrawl(""));

    const auto image = titles.renderTitle("Hello", templates[1], {640, 360});
    EXPECT_EQ(image.extent(), (Platform::Imaging::Rect{0, 0, 640, 360}));
    EXPECT_GT(coveredPixels(image), 500);
    EXPECT_EQ(coveredPixels(titles.renderTitle("", templates[1], {640, 360})), 0);
}

TEST_F(TitleAPITest, GeneratorTable) {
    auto& titles = engine->titles();
    const auto style = TitleTemplate::lowerThird("ignored");
    const auto first = titles.createTitle("Jane Doe", style);
    const auto second = titles.createTitle("Jane Doe", style);
    EXPECT_NE(first, second);
    ASSERT_NE(titles.generator(first), nullptr);
    EXPECT_EQ(titles.generator(first)->titleTemplate(), style.withText("Jane Doe"));
    EXPECT_TRUE(titles.generator(first)->keyframeTracks().empty());

    // Restyling keeps the text; updating the text keeps the style; both make a new generator.
    const auto before = titles.generator(first);
    titles.setTitleStyle(first, TitleTemplate::centerTitle("Other text"));
    const auto restyled = titles.generator(first);
    EXPECT_NE(restyled, before);
    EXPECT_EQ(restyled->titleTemplate(), TitleTemplate::centerTitle("Jane Doe"));
    EXPECT_EQ(before->titleTemplate().fontSize, 36);  // the old object keeps the old title

    titles.updateTitleText(first, "John Roe");
    EXPECT_EQ(titles.generator(first)->titleTemplate(), TitleTemplate::centerTitle("John Roe"));

    // Without a style the centre title; the generator is stored though its id is not returned.
    const auto made = titles.createGenerator("Plain", std::nullopt, {1920, 1080});
    EXPECT_EQ(made->titleTemplate(), TitleTemplate::centerTitle("Plain"));
    EXPECT_EQ(titles.generatorCount(), 3u);
    EXPECT_EQ(titles.createGenerator("Styled", style, {0, 0})->titleTemplate(), style.withText("Styled"));

    titles.removeGenerator(second);
    EXPECT_EQ(titles.generator(second), nullptr);
    EXPECT_EQ(titles.generatorCount(), 3u);

    // Unknown ids change nothing.
    const auto unknown = Platform::Core::Uuid::random();
    titles.updateTitleText(unknown, "x");
    titles.setTitleStyle(unknown, style);
    titles.removeGenerator(unknown);
    EXPECT_EQ(titles.generator(unknown), nullptr);
    EXPECT_EQ(titles.generatorCount(), 3u);
}

TEST_F(TitleAPITest, UpdatedGeneratorIsANewObjectWithTheSameTracksAndDraws) {
    auto& titles = engine->titles();
    const auto id = titles.createTitle("Moving", TitleTemplate::centerTitle(""));
    const auto original = titles.generator(id);
    titles.updateTitleText(id, "Still moving");
    EXPECT_NE(titles.generator(id), original);
    EXPECT_EQ(titles.generator(id)->keyframeTracks(), original->keyframeTracks());
    const auto frame = titles.generator(id)->generateFrame(Rational(1, 1), {640, 360});
    EXPECT_GT(coveredPixels(frame), 500);
}
