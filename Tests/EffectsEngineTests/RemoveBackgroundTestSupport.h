#pragma once
// Helpers for the background-removal tests: a subject-mask provider that answers what the test scripts
// and counts the questions, frames made from pixels, and rendering back to numbers.

#include "EffectsEngine/BuiltInEffects.h"
#include "EffectsEngine/RemoveBackgroundParameters.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/Renderer.h"
#include "Platform/Vision/SubjectMaskProvider.h"

#include "CoreMediaPlus/ParameterValues.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace RemoveBackgroundTesting {

namespace Imaging = Platform::Imaging;
namespace Vision = Platform::Vision;

/// The size of the frames the processor tests feed it.
inline constexpr int frameWidth = 40, frameHeight = 30;

/// Answers every question with the current script; `fails` makes every question throw.
struct ScriptedProvider final : Vision::SubjectMaskProvider {
    std::optional<Vision::ForegroundInstances> instances;
    std::optional<Vision::Mask> person;
    bool fails = false;
    int instanceQuestions = 0;
    int personQuestions = 0;
    std::vector<std::vector<std::uint8_t>> chosenSets;

    std::optional<Vision::ForegroundInstances> foregroundInstances(const Vision::FrameView&) override {
        ++instanceQuestions;
        if (fails) throw std::runtime_error("scripted failure");
        return instances;
    }
    std::optional<Vision::Mask> scaledMask(const Vision::ForegroundInstances& found,
                                           std::span<const std::uint8_t> chosen, int width, int height) override {
        chosenSets.emplace_back(chosen.begin(), chosen.end());
        return SubjectMaskProvider::scaledMask(found, chosen, width, height);
    }
    std::optional<Vision::Mask> personMask(const Vision::FrameView&) override {
        ++personQuestions;
        if (fails) throw std::runtime_error("scripted failure");
        return person;
    }
};

/// One labelled box of an instance mask, in mask pixels: [x0, x1) × [y0, y1), y from the top row.
struct LabelledBox {
    std::uint8_t label;
    int x0, y0, x1, y1;
};

inline Vision::ForegroundInstances instancesWith(int width, int height, std::initializer_list<LabelledBox> boxes) {
    Vision::ForegroundInstances result{Vision::Mask(width, height), {}, {}};
    for (const auto& box : boxes) {
        for (int y = box.y0; y < box.y1; ++y)
            for (int x = box.x0; x < box.x1; ++x) result.labels.at(x, y) = box.label;
        result.instances.push_back(box.label);
    }
    return result;
}

/// A coverage mask: `coverage(x, y)` for every pixel.
inline Vision::Mask maskOf(int width, int height, const std::function<std::uint8_t(int, int)>& coverage) {
    Vision::Mask mask(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) mask.at(x, y) = coverage(x, y);
    return mask;
}

/// A picture made from 8-bit sRGB pixels, `colour(x, y)` with y from the top row.
inline Imaging::Image frameOf(int width, int height,
                              const std::function<std::array<std::uint8_t, 3>(int, int)>& colour) {
    Imaging::PixelBuffer pixels(width, height, Imaging::PixelFormat::rgba8, Imaging::AlphaMode::straight);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto c = colour(x, y);
            std::uint8_t* p = pixels.data() + y * pixels.bytesPerRow() + x * 4;
            p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
        }
    }
    return Imaging::Image::fromPixels(std::move(pixels), Imaging::ColorSpace::sRGB);
}

/// Fine vertical stripes with a gradient: any blur shows.
inline Imaging::Image stripedFrame(int width, int height) {
    return frameOf(width, height, [](int x, int y) {
        return std::array<std::uint8_t, 3>{std::uint8_t(x % 2 ? 200 : 40), std::uint8_t(4 * y % 256), 120};
    });
}

/// The picture's pixels over (0, 0, width, height) as straight RGBA floats in `space` (sRGB-encoded
/// unless asked otherwise; `unmanaged` gives the working values of mattes), top row first.
struct Rendered {
    int width = 0;
    int height = 0;
    std::vector<float> values;

    const float* at(int x, int y) const { return &values[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4]; }
};

inline Rendered render(const Imaging::Image& image, int width, int height,
                       Imaging::ColorSpace space = Imaging::ColorSpace::sRGB) {
    Imaging::PixelBuffer buffer(width, height, Imaging::PixelFormat::rgbaFloat, Imaging::AlphaMode::straight);
    Imaging::renderToBuffer(image, buffer.view(), {0, 0, width, height}, space);
    Rendered result{width, height, std::vector<float>(std::size_t(width) * std::size_t(height) * 4)};
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const float*>(buffer.data() + y * buffer.bytesPerRow());
        std::copy(row, row + width * 4, result.values.begin() + std::ptrdiff_t(y) * width * 4);
    }
    return result;
}

inline float largestDifference(const Rendered& a, const Rendered& b) {
    float largest = 0;
    for (std::size_t i = 0; i < a.values.size(); ++i) largest = std::max(largest, std::abs(a.values[i] - b.values[i]));
    return largest;
}

/// The effect's parameters: the catalogue defaults with `changes` applied.
inline CoreMediaPlus::ParameterValues parametersWith(
    std::initializer_list<std::pair<std::string_view, CoreMediaPlus::ParameterValue>> changes) {
    CoreMediaPlus::ParameterValues values(EffectsEngine::BuiltInEffects::defaultValues("builtin.removeBackground"));
    for (const auto& [name, value] : changes) values.set(std::string(name), value);
    return values;
}

}  // namespace RemoveBackgroundTesting
