/*
 * Replaces a frame's background by finding the subject's matte, shaping its edge and blending the
 * frame over a backdrop through it. process() takes the lock and asks currentMatte(), which reuses
 * the matte of the same time or calls detectMatte(), then mixes the result with the previous matte
 * and stores it. Mattes are stored before edge shaping, so changed edge settings act on a repeated
 * time without a new detection. The private helpers change the shared state without locking and
 * rely on process() holding the mutex, which is not recursive.
 */
#include "EffectsEngine/RemoveBackgroundProcessor.h"

#include "EffectsEngine/RemoveBackgroundMatte.h"
#include "Platform/Imaging/BlendFilters.h"
#include "Platform/Imaging/PixelBuffer.h"
#include "Platform/Imaging/Renderer.h"
#include "Platform/Vision/ClassicalSubjectMaskProvider.h"

#include <cmath>
#include <exception>
#include <utility>

namespace EffectsEngine {

namespace Imaging = Platform::Imaging;
namespace Vision = Platform::Vision;
using Imaging::Rect;

namespace {

constexpr double sameTimeTolerance = 1e-6;
constexpr double maxTimeStep = 0.5;
constexpr std::int64_t maxStandInFrames = 5;
constexpr double minimumSmoothing = 0.01;

// The frame as the provider reads it: 8-bit sRGB with straight alpha, over the frame's whole pixels.
struct AnalysisFrame {
    Imaging::PixelBuffer pixels;
    // The view points into `pixels`, so it must not outlive this object.
    Vision::FrameView view() const { return {pixels.data(), pixels.width(), pixels.height(), pixels.bytesPerRow()}; }
};

AnalysisFrame renderForAnalysis(const Imaging::Image& frame, const Rect& extent) {
    const Imaging::PixelRect bounds{int(std::lround(extent.minX())), int(std::lround(extent.minY())),
                                    int(std::lround(extent.width)), int(std::lround(extent.height))};
    AnalysisFrame analysis{
        Imaging::PixelBuffer(bounds.width, bounds.height, Imaging::PixelFormat::rgba8, Imaging::AlphaMode::straight)};
    Imaging::renderToBuffer(frame, analysis.pixels.view(), bounds, Imaging::ColorSpace::sRGB);
    return analysis;
}

// Provider failures are answers of "nothing", like a provider that found nothing.
template <class Call>
auto askProvider(Call call) -> decltype(call()) {
    // The call must return an optional, since a failure is turned into an empty one.
    try {
        return call();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

RemoveBackgroundProcessor::RemoveBackgroundProcessor()
    : RemoveBackgroundProcessor(std::make_shared<Vision::ClassicalSubjectMaskProvider>()) {}

RemoveBackgroundProcessor::RemoveBackgroundProcessor(std::shared_ptr<Vision::SubjectMaskProvider> provider)
    : provider_(std::move(provider)) {}

RemoveBackgroundProcessor::~RemoveBackgroundProcessor() = default;

Imaging::Image RemoveBackgroundProcessor::process(const Image& image, const CoreMediaPlus::ParameterValues& parameters,
                                                  double timeSeconds) {
    std::lock_guard guard(lock_);
    try {
        const auto settings = RemoveBackgroundSettings::from(parameters);
        const Rect extent = image.extent();
        // An infinite extent has no pixel size to render for analysis.
        if (extent.width <= 1 || extent.height <= 1 || extent.isInfinite()) return image;

        const auto matte = currentMatte(image, settings, timeSeconds);
        if (!matte) return image;

        const Image shaped = RemoveBackgroundMatte::shaped(*matte, settings.edgeShift, settings.edgeSoftness, extent);
        // Returns before the backdrop is made, so showing the matte loads no picture.
        if (settings.showMatte) return RemoveBackgroundMatte::expandedToGray(shaped).cropped(extent);

        const Image mask = RemoveBackgroundMatte::blendMask(shaped, extent);
        const Image background = backdrop_.make(image, settings, extent);
        return Imaging::blendWithMask(image, background, mask).cropped(extent);
    } catch (const std::exception&) {
        // Out of memory or a failed render: the frame goes through as it is.
        return image;
    }
}

// The last time can stay because it only decides whether to clear the tracking and the previous
// matte, and both are already empty here.
void RemoveBackgroundProcessor::reset() {
    std::lock_guard guard(lock_);
    tracking_ = {};
    previousMatte_.reset();
    cached_.reset();
}

RemoveBackgroundProcessor::StateSnapshot RemoveBackgroundProcessor::snapshot() const {
    std::lock_guard guard(lock_);
    return {tracking_, lastTime_, previousMatte_.has_value(), cached_.has_value()};
}

// Compares sizes exactly and ignores the origin.
bool RemoveBackgroundProcessor::fitsFrame(const Image& matte, const Rect& extent) const {
    const Rect own = matte.extent();
    return own.width == extent.width && own.height == extent.height;
}

std::optional<Imaging::Image> RemoveBackgroundProcessor::currentMatte(const Image& frame,
                                                                      const RemoveBackgroundSettings& settings,
                                                                      double time) {
    const Rect extent = frame.extent();
    // The key holds the settings that shape the stored matte; edge shift and softness are left out
    // because process() applies them later.
    if (cached_ && std::abs(cached_->time - time) < sameTimeTolerance && cached_->track == settings.track &&
        cached_->smoothing == settings.smoothing && cached_->width == extent.width &&
        cached_->height == extent.height) {
        return cached_->matte;
    }

    // After a frame at 10.0 s, one at 10.04 s continues the state, while 9.9 s or 10.6 s starts
    // afresh. The reusable matte stays, as it carries its own time.
    if (lastTime_ && (time - *lastTime_ < 0 || time - *lastTime_ > maxTimeStep)) {
        tracking_ = {};
        previousMatte_.reset();
    }
    if (!settings.track) tracking_ = {};
    // Set before detection, so a frame without a subject also counts as the last one seen and the
    // next step is measured from it.
    lastTime_ = time;

    const auto detected = detectMatte(frame, settings.track);
    if (!detected) {
        ++tracking_.lostFrames;
        if (tracking_.lostFrames <= maxStandInFrames && previousMatte_ && fitsFrame(*previousMatte_, extent))
            return previousMatte_;
        // Dropping the old matte also keeps it from being mixed into a subject found later.
        previousMatte_.reset();
        return std::nullopt;
    }

    Image result = *detected;
    // The previous matte is itself a mixed one, so this is a running average. With smoothing 0.5,
    // coverage that jumps from 0 to 1 reads 0.5, then 0.75.
    if (settings.smoothing > minimumSmoothing && previousMatte_ && fitsFrame(*previousMatte_, extent))
        result = Imaging::dissolve(result, *previousMatte_, float(settings.smoothing)).cropped(extent);
    // Without stored pixels, each matte would hold the filter chain of the one before it, and the
    // chain would grow with each mixed frame. If nothing can be rendered, the unrendered result is
    // kept.
    if (auto stored = RemoveBackgroundMatte::materialised(result, extent)) result = std::move(*stored);

    previousMatte_ = result;
    cached_ = ReusableMatte{time, settings.track, settings.smoothing, extent.width, extent.height, result};
    return result;
}

// Tries separate foreground instances first and falls back to the person mask when there are none
// or their scaled mask is not available.
std::optional<Imaging::Image> RemoveBackgroundProcessor::detectMatte(const Image& frame, bool track) {
    const Rect extent = frame.extent();
    const AnalysisFrame analysis = renderForAnalysis(frame, extent);
    const Vision::FrameView view = analysis.view();

    const auto instances = askProvider([&] { return provider_->foregroundInstances(view); });
    if (instances && !instances->instances.empty()) {
        // Without tracking, all instances found form the subject.
        std::vector<std::uint8_t> chosen = instances->instances;
        if (track) {
            chosen = selectTrackedInstance(*instances, tracking_);
        } else {
            tracking_.lostFrames = 0;
        }
        const auto mask =
            askProvider([&] { return provider_->scaledMask(*instances, chosen, view.width, view.height); });
        if (mask) return RemoveBackgroundMatte::fromMask(*mask, extent);
    }

    const auto person = askProvider([&] { return provider_->personMask(view); });
    if (!person) return std::nullopt;
    // The person mask comes without a chosen instance, so the old box no longer describes what was
    // used and is dropped.
    if (track) tracking_.trackedBox.reset();
    return RemoveBackgroundMatte::fromMask(*person, extent);
}

}  // namespace EffectsEngine
