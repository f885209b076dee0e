/*
 * Turns each frame request into one outcome: the source frame handed back, the source converted to
 * another plane layout, or the layers composed and rendered. Requests run one after another on the
 * serial queue, and composeFrame tries the cheap answers before it asks the composer for a
 * picture. Both shortcuts rest on unalteredSourceFrame, whose checks must stay in step with
 * whatever the composer can change in a frame. Errors thrown while composing become outcomes on
 * the queue, and the blocking compose turns them back into exceptions for its caller.
 */
#include "RenderEngine/VideoCompositor.h"

#include <future>

#include "Platform/Imaging/Renderer.h"
#include "Platform/Imaging/YCbCr.h"
#include "RenderEngine/ColorSpaceMapping.h"
#include "RenderEngine/RenderingDevice.h"

namespace RenderEngine {

using Platform::Media::VideoCompositionRequest;
using Platform::Media::VideoFrame;

namespace {

// A time that is not numeric, such as an indefinite one, becomes the invalid rational instead of
// being converted.
CoreMediaPlus::Rational frameTime(const Platform::Core::MediaTime& time) {
    if (!time.isNumeric()) return CoreMediaPlus::Rational::invalid();
    return CoreMediaPlus::Rational(time);
}

// The first listed track is preferred; when it has no frame, the first frame the request carries
// is used, whichever track it belongs to. With neither, the throw reaches startRequest, which
// reports it as the request's outcome.
VideoFrame passThrough(const VideoCompositionRequest& request) {
    if (!request.sourceTrackIDs.empty())
        if (const VideoFrame* frame = request.sourceFrame(request.sourceTrackIDs.front())) return *frame;
    if (!request.sourceFrames.empty()) return request.sourceFrames.front().second;
    throw CompositorError(CompositorError::noSourceFrames, "No source frames available");
}

// Two durations that are not numeric do not count as equal, so a source frame of unknown duration
// is composed rather than passed through.
bool sameDuration(const Platform::Core::MediaTime& a, const Platform::Core::MediaTime& b) {
    if (!a.isNumeric() || !b.isNumeric()) return false;
    return CoreMediaPlus::Rational(a) == CoreMediaPlus::Rational(b);
}

// A stack whose effects are all inactive counts as no stack, so switching every effect off makes
// the shortcuts available again.
bool altersPicture(const EffectsEngine::EffectStack* stack) {
    return stack && !stack->snapshot()->activeEffects().empty();
}

// The colour of frames written in an encoder's layout: the configuration's primaries and curve in limited range, with
// the BT.2020 matrix under an HDR curve on BT.2020 primaries (as HDR exports are tagged), BT.709 otherwise.
Platform::Media::ColorDescription ycbcrOutputColor(const HDRConfiguration& configuration) {
    Platform::Media::ColorDescription color = configuration.colorDescription();
    // HDR on other primaries would get the BT.709 matrix here, but composesYCbCr keeps such
    // configurations away from every caller of this function.
    color.matrix = configuration.isHDR() && color.primaries == Platform::Media::ColorPrimaries::bt2020
                       ? Platform::Media::YCbCrMatrix::bt2020
                       : Platform::Media::YCbCrMatrix::bt709;
    color.range = Platform::Media::ColorRange::limited;
    return color;
}

// The sRGB fallback matches the one in render and renderImage, so the space a source is compared
// with is the space a composed frame would be rendered in.
Platform::Imaging::ColorSpace outputSpace(const HDRConfiguration& configuration) {
    return configuration.imagingColorSpace().value_or(Platform::Imaging::ColorSpace::sRGB);
}

// The source frame that needs no composing, or null: the span shows one layer, with no effect, grade, opacity
// below 1 or transition, and its frame is planar Y'CbCr with the output's size (square pixels), matrix, limited range,
// colour space and frame rate (a source of another rate shows repeated or skipped frames). Its layout may differ from
// the output's, but a source with alpha needs an output with alpha: elsewhere it is composed over black.
const VideoFrame* unalteredSourceFrame(const CompositorInstruction& instruction, const VideoCompositionRequest& request,
                                       bool outputHasAlpha, const Platform::Media::ColorDescription& outputColor,
                                       Platform::Imaging::ColorSpace outputColorSpace) {
    // A span with no layer at all also fails here and is left to the composer.
    if (!instruction.transitions().empty() || instruction.layerInstructions().size() != 1) return nullptr;
    const LayerInstruction& layer = instruction.layerInstructions().front();
    if (layer.opacity < 1.0 || layer.grade || altersPicture(layer.effectStack.get())) return nullptr;
    // Effects and grades placed around the layer change the picture as much as its own, so one
    // active enclosing stack is enough to refuse the shortcut.
    for (const PlacedEffectStack& enclosing : layer.enclosingEffects)
        if (enclosing.grade || altersPicture(enclosing.stack.get())) return nullptr;
    const VideoFrame* frame = request.sourceFrame(layer.trackID);
    if (!frame || frame->isEmpty() || !Platform::Media::isPlanarYCbCr(frame->format())) return nullptr;
    if (Platform::Media::hasAlphaPlane(frame->format()) && !outputHasAlpha) return nullptr;
    // The shortcuts never scale: a 1920 × 1080 source in a 1280 × 720 render is composed, and so
    // is a frame of the right size whose pixels are not square.
    if (frame->width() != request.renderWidth || frame->height() != request.renderHeight || frame->pixelAspect != 1.0)
        return nullptr;
    // The matrix is resolved with the frame's height before it is compared. Only a range marked
    // full is refused; any other marking is taken as limited, and convertedLayout then labels its
    // frame that way.
    if (Platform::Media::effectiveMatrix(frame->color.matrix, frame->height()) != outputColor.matrix ||
        frame->color.range == Platform::Media::ColorRange::full)
        return nullptr;
    if (imagingColorSpace(frame->color) != outputColorSpace) return nullptr;
    if (!sameDuration(frame->duration, request.frameDuration)) return nullptr;
    return frame;
}

}  // namespace

// Decides which formats are written directly as planes. Nothing for a format means that
// composeFrame skips the encoder shortcut and render uses the configuration's own format. The
// flags are half width, half height, depth and alpha: 4:2:0 halves chroma both ways, 4:2:2 only
// across, 4:4:4 not at all. A format added here becomes reachable in convertedLayout and
// renderYCbCr too.
std::optional<VideoCompositor::YCbCrLayout> VideoCompositor::ycbcrLayout(Platform::Media::PixelFormat format) {
    switch (format) {
    case Platform::Media::PixelFormat::yuv420p:
        return YCbCrLayout{true, true, 8};
    case Platform::Media::PixelFormat::yuv420p10:
        return YCbCrLayout{true, true, 10};
    case Platform::Media::PixelFormat::yuv422p10:
        return YCbCrLayout{true, false, 10};
    case Platform::Media::PixelFormat::yuv444p10:
        return YCbCrLayout{false, false, 10};
    case Platform::Media::PixelFormat::yuva444p10:
        return YCbCrLayout{false, false, 10, true};
    default:
        return std::nullopt;
    }
}

VideoCompositor::VideoCompositor() : VideoCompositor(HDRConfiguration::sdrDefault()) {}

VideoCompositor::VideoCompositor(HDRConfiguration configuration) : configuration_(configuration) {}

VideoCompositor::~VideoCompositor() = default;

void VideoCompositor::startRequest(VideoCompositionRequest request, Completion completion) {
    queue_.async([this, request = std::move(request), completion = std::move(completion)] {
        // The flag is read once, as the job starts, so a cancellation that arrives during
        // composeFrame does not interrupt that frame.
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
            // CompositorError is itself a std::exception, so its handler must come first or its
            // code would be lost. Other exceptions keep their text and get the code
            // composingFailed.
            completion({CompositorError(CompositorError::composingFailed, error.what())});
        }
    });
}

// The flag goes up at once, and its reset waits in the queue behind the requests already there.
// With A being composed and B and C waiting, A completes, B and C see the flag and finish as
// cancelled, the reset runs, and a later D is composed. Resetting the flag directly here would let
// B and C through.
void VideoCompositor::cancelAllPendingRequests() {
    isCancelled_.store(true);
    queue_.async([this] { isCancelled_.store(false); });
}

// Must not be called from a completion or other work on the compositor's queue: the new job would
// sit behind the caller, which is itself waiting for that job.
VideoFrame VideoCompositor::compose(const VideoCompositionRequest& request) {
    std::promise<CompositionOutcome> promise;
    std::future<CompositionOutcome> outcome = promise.get_future();
    // The promise can be captured by reference because the wait below holds this function until
    // the job has set the value.
    startRequest(request, [&promise](CompositionOutcome result) { promise.set_value(std::move(result)); });
    CompositionOutcome result = outcome.get();
    if (auto* frame = std::get_if<VideoFrame>(&result.result)) return std::move(*frame);
    if (auto* error = std::get_if<CompositorError>(&result.result)) throw *error;
    throw CompositorError(CompositorError::cancelled, "The frame request was cancelled");
}

bool VideoCompositor::composesYCbCr() const {
    // HDR curves on other primaries render extended linear light, which no encoder layout here is tagged with.
    return !configuration_.isHDR() || configuration_.colorSpace == HDRConfiguration::ColorSpaceType::rec2020;
}

VideoFrame VideoCompositor::composeFrame(const VideoCompositionRequest& request) {
    if (!request.instruction) return render(Platform::Imaging::Image(), request);
    const auto* instruction = dynamic_cast<const CompositorInstruction*>(request.instruction.get());
    if (!instruction) return passThrough(request);
    // Empty when the request prefers no format, when the configuration cannot write Y'CbCr, or
    // when the format is not one ycbcrLayout lists.
    const std::optional<YCbCrLayout> encoderLayout =
        request.preferredOutputFormat && composesYCbCr() ? ycbcrLayout(*request.preferredOutputFormat) : std::nullopt;
    if (encoderLayout)
        if (const VideoFrame* frame =
                unalteredSourceFrame(*instruction, request, encoderLayout->alpha, ycbcrOutputColor(configuration_),
                                     outputSpace(configuration_))) {
            const Platform::Media::PixelFormat output = *request.preferredOutputFormat;
            // A yuv420p source for a yuv420p output is returned as it is; the same source for
            // yuv422p10 goes through convertedLayout.
            if (frame->format() == output) {
                passedThrough_.fetch_add(1);
                return *frame;
            }
            converted_.fetch_add(1);
            return convertedLayout(*frame, output);
        }
    // Playing, a span nothing alters shows its source frame as the encoder would get it (an 8-bit 4:2:0 export
    // encodes this very frame), converted once for the screen by the viewer instead of through linear light.
    // SDR only: an HDR picture is tone-mapped from the compositor's half floats on its way to the screen.
    if (request.forViewer && !configuration_.isHDR() && composesYCbCr())
        if (const VideoFrame* frame = unalteredSourceFrame(
                *instruction, request, false, ycbcrOutputColor(configuration_), outputSpace(configuration_))) {
            // The viewer check above passes false for output alpha, so a source with an alpha
            // plane is composed instead.
            passedThrough_.fetch_add(1);
            return *frame;
        }
    const std::optional<Platform::Imaging::Image> picture =
        composer_.compose(*instruction, request, frameTime(request.compositionTime));
    if (!picture) return passThrough(request);
    return render(*picture, request);
}

// Needs a planar source that unalteredSourceFrame accepted and a format ycbcrLayout knows, because
// the optional is dereferenced without a check. Source and result have the same size; only
// subsampling, depth and alpha may differ.
VideoFrame VideoCompositor::convertedLayout(const VideoFrame& source, Platform::Media::PixelFormat format) const {
    const YCbCrLayout layout = *ycbcrLayout(format);
    VideoFrame frame = outputFrames_.frame(format, source.width(), source.height());
    // Primaries and curve stay the source's. Matrix and range are then written out, since the
    // source may have been accepted on its effective matrix or without a range marked limited.
    frame.color = source.color;
    frame.color.matrix = ycbcrOutputColor(configuration_).matrix;
    frame.color.range = Platform::Media::ColorRange::limited;
    Platform::Imaging::YCbCrPlanesView from;
    Platform::Imaging::MutableYCbCrView to;
    for (int i = 0; i < 3; ++i) {
        from.planes[i] = source.plane(i).data;
        from.bytesPerRow[i] = source.plane(i).stride;
        to.planes[i] = frame.mutableData(i);
        to.bytesPerRow[i] = frame.plane(i).stride;
    }
    from.width = to.width = source.width();
    from.height = to.height = source.height();
    // The source side is described from its own format and the target side from the layout. From
    // yuv420p to yuv422p10, half height goes from true to false and the depth from 8 to 10.
    from.halfWidthChroma = Platform::Media::hasHalfWidthChroma(source.format());
    from.halfHeightChroma = Platform::Media::hasHalfHeightChroma(source.format());
    from.bitDepth = Platform::Media::bitsPerComponent(source.format());
    if (Platform::Media::hasAlphaPlane(source.format()))
        from.alpha = source.plane(3).data, from.alphaBytesPerRow = source.plane(3).stride;
    to.halfWidthChroma = layout.halfWidthChroma;
    to.halfHeightChroma = layout.halfHeightChroma;
    to.bitDepth = layout.bitDepth;
    if (layout.alpha) to.alpha = frame.mutableData(3), to.alphaBytesPerRow = frame.plane(3).stride;
    Platform::Imaging::convertYCbCrLayout(from, to);
    return frame;
}

// The preferred format counts only if it is an encoder layout the configuration can write;
// otherwise the frame takes the configuration's output format.
VideoFrame VideoCompositor::render(const Platform::Imaging::Image& picture,
                                   const VideoCompositionRequest& request) const {
    const int width = request.renderWidth, height = request.renderHeight;
    // A size that is not positive skips this branch and ends in the throw below, before a frame is
    // requested from the pool.
    if (request.preferredOutputFormat && composesYCbCr() && width > 0 && height > 0)
        if (const auto layout = ycbcrLayout(*request.preferredOutputFormat))
            return renderYCbCr(picture, *request.preferredOutputFormat, *layout, width, height);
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

VideoFrame VideoCompositor::renderYCbCr(const Platform::Imaging::Image& picture, Platform::Media::PixelFormat format,
                                        const YCbCrLayout& layout, int width, int height) const {
    VideoFrame frame = outputFrames_.frame(format, width, height);
    // Set before rendering, because the encoding passed to the renderer below is derived from this
    // colour; the label and the written codes therefore agree.
    frame.color = ycbcrOutputColor(configuration_);
    Platform::Imaging::MutableYCbCrView planes;
    for (int i = 0; i < 3; ++i) {
        planes.planes[i] = frame.mutableData(i);
        planes.bytesPerRow[i] = frame.plane(i).stride;
    }
    planes.width = width;
    planes.height = height;
    planes.halfWidthChroma = layout.halfWidthChroma;
    planes.halfHeightChroma = layout.halfHeightChroma;
    planes.bitDepth = layout.bitDepth;
    // Plane 3 is touched only for a layout with alpha; for the others the view's alpha fields stay
    // as constructed.
    if (layout.alpha) planes.alpha = frame.mutableData(3), planes.alphaBytesPerRow = frame.plane(3).stride;
    Platform::Imaging::renderYCbCr(picture, planes, {0, 0, width, height}, outputSpace(configuration_),
                                   ycbcrEncoding(frame.color, height));
    return frame;
}

// Works outside the request queue and the frame pool: it reads only the configuration and fills a
// buffer of its own, so it does not wait for frames being composed. A bad size gives an empty
// buffer where render would throw.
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
