#include "RenderEngine/VideoCompositor.h"

#include <future>

#include "Platform/Imaging/Renderer.h"
#include "RenderEngine/ColorSpaceMapping.h"
#include "RenderEngine/RenderingDevice.h"

namespace RenderEngine {

using Platform::Media::VideoCompositionRequest;
using Platform::Media::VideoFrame;

namespace {

CoreMediaPlus::Rational frameTime(const Platform::Core::MediaTime& time) {
    if (!time.isNumeric()) return CoreMediaPlus::Rational::invalid();
    return CoreMediaPlus::Rational(time);
}

VideoFrame passThrough(const VideoCompositionRequest& request) {
    if (!request.sourceTrackIDs.empty())
        if (const VideoFrame* frame = request.sourceFrame(request.sourceTrackIDs.front())) return *frame;
    if (!request.sourceFrames.empty()) return request.sourceFrames.front().second;
    throw CompositorError(CompositorError::noSourceFrames, "No source frames available");
}

}  // namespace

VideoCompositor::VideoCompositor() : VideoCompositor(HDRConfiguration::sdrDefault()) {}

VideoCompositor::VideoCompositor(HDRConfiguration configuration) : configuration_(configuration) {}

VideoCompositor::~VideoCompositor() = default;

void VideoCompositor::startRequest(VideoCompositionRequest request, Completion completion) {
    queue_.async([this, request = std::move(request), completion = std::move(completion)] {
        if (isCancelled_.load()) {
            completion({CompositionOutcome::Cancelled{}});
            return;
        }
        try {
            completion({composeFrame(request)});
        } catch (const CompositorError& error) {
            // A fresh message rather than a copy: copies of an exception share their text through a count kept
            // inside the standard library, where ThreadSanitizer cannot see it order the free on this thread.
            completion({CompositorError(error.code(), std::string(error.what()))});
        } catch (const std::exception& error) {
            completion({CompositorError(CompositorError::composingFailed, error.what())});
        }
    });
}

void VideoCompositor::cancelAllPendingRequests() {
    isCancelled_.store(true);
    queue_.async([this] { isCancelled_.store(false); });
}

VideoFrame VideoCompositor::compose(const VideoCompositionRequest& request) {
    std::promise<CompositionOutcome> promise;
    std::future<CompositionOutcome> outcome = promise.get_future();
    startRequest(request, [&promise](CompositionOutcome result) { promise.set_value(std::move(result)); });
    CompositionOutcome result = outcome.get();
    if (auto* frame = std::get_if<VideoFrame>(&result.result)) return std::move(*frame);
    if (auto* error = std::get_if<CompositorError>(&result.result)) throw *error;
    throw CompositorError(CompositorError::cancelled, "The frame request was cancelled");
}

VideoFrame VideoCompositor::composeFrame(const VideoCompositionRequest& request) {
    if (!request.instruction) return render(Platform::Imaging::Image(), request.renderWidth, request.renderHeight);
    const auto* instruction = dynamic_cast<const CompositorInstruction*>(request.instruction.get());
    if (!instruction) return passThrough(request);
    const std::optional<Platform::Imaging::Image> picture =
        composer_.compose(*instruction, request, frameTime(request.compositionTime));
    if (!picture) return passThrough(request);
    return render(*picture, request.renderWidth, request.renderHeight);
}

VideoFrame VideoCompositor::render(const Platform::Imaging::Image& picture, int width, int height) const {
    const auto format = mediaPixelFormat(configuration_.outputPixelFormat());
    if (width <= 0 || height <= 0 || !format)
        throw CompositorError(CompositorError::outputBufferUnavailable, "Failed to create output pixel buffer");
    VideoFrame frame = outputFrames_.frame(*format, width, height);
    frame.color = configuration_.colorDescription();
    const Platform::Imaging::ColorSpace space =
        configuration_.imagingColorSpace().value_or(Platform::Imaging::ColorSpace::sRGB);
    RenderingDevice::shared().renderer().render(picture, mutablePixelView(frame), {0, 0, width, height}, space);
    return frame;
}

Platform::Imaging::PixelBuffer VideoCompositor::renderImage(const Platform::Imaging::Image& image, int width,
                                                            int height) const {
    if (width <= 0 || height <= 0) return {};
    Platform::Imaging::PixelBuffer buffer(width, height, configuration_.outputPixelFormat());
    const Platform::Imaging::ColorSpace space =
        configuration_.imagingColorSpace().value_or(Platform::Imaging::ColorSpace::sRGB);
    RenderingDevice::shared().renderer().render(image, buffer.view(), {0, 0, width, height}, space);
    return buffer;
}

}  // namespace RenderEngine
