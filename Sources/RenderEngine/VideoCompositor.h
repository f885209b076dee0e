#pragma once
// VideoCompositor: composes every frame of the compositions the composition builder makes, for playback
// and export. For each request it reads the frame's `CompositorInstruction`, stacks its layers with their
// effects, opacity and blend modes (FrameComposer), and renders the result through the rendering device
// into a new frame of the render size: 8-bit BGRA in sRGB for SDR, half-float RGBA in the configuration's
// HDR colour space otherwise (the frame's colour description says which).
//
// Protocol: `startRequest` queues the request on the serial queue "com.orvanta.compositor" and returns at
// once; the request is finished exactly once through its completion — composed, cancelled, or failed with
// a `CompositorError`. `cancelAllPendingRequests` makes every request queued before the call finish as
// cancelled; the one being composed completes normally and later ones are composed. Each frame's render
// is split across the device's worker threads. The media layer's synchronous `compose` hook runs a
// request through the same queue and waits for it.
//
// Frames for an encoder: when a request prefers an encoder's layout (8-bit 4:2:0 for H.264, 10-bit 4:2:0 for HEVC
// Main 10, 10-bit 4:2:2 for ProRes 422, 10-bit 4:4:4 with alpha for ProRes 4444) and the configuration is SDR or HDR
// on BT.2020 (PQ, HLG), sources may arrive as decoded Y'CbCr of any depth (or RGB of 16-bit words) and the frame is
// composed straight into limited-range codes of that layout (the BT.709 matrix for SDR, BT.2020 for HDR, in the
// configuration's curve), from the working values in floats and rounded once, inside the render's parallel row
// bands. A layout with alpha gets the picture's coverage in its alpha plane (0 where nothing covers the frame) and
// straight colour in the others; every other layout gets the picture over black. A span that shows one layer with no
// effect, grade, opacity or transition, whose source frame already has the output's size, matrix, range, colour
// space and frame rate, skips the composition: it is answered with that source frame itself when its layout is the
// output's (`passedThroughFrameCount`), else with the source converted to the output's layout in one step
// (`convertedFrameCount`; with the source's alpha rescaled where both have alpha, opaque where only the output has).
// A source with alpha skips it only into a layout with alpha. A request for a viewer (`forViewer`, playback) under an
// SDR configuration skips it the same way and is answered with the source frame itself, in its own layout (the frame
// an 8-bit 4:2:0 export encodes); the viewer converts it for the screen.
//
// Sources with alpha: files hold straight colour; the picture is premultiplied once, in linear light, where a source
// frame becomes an image (`imageOfFrame`): 8-bit RGB frames that say their colour is straight, and Y'CbCr with an
// alpha plane read at its own depth (ProRes 4444 decodes to 12-bit with 12-bit alpha).
//
// Requests and gaps: a request without an instruction (time no clip covers) gets a transparent black
// frame; an instruction of another type passes the first source frame through unchanged; a
// `CompositorInstruction` none of whose layers has a frame passes through too, and fails with
// `noSourceFrames` when the request carries no frame at all.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/PixelBuffer.h"
#include "Platform/Media/VideoCompositor.h"
#include "RenderEngine/FrameComposer.h"
#include "RenderEngine/HDRConfiguration.h"
#include "RenderEngine/OutputFramePool.h"
#include "RenderEngine/SerialQueue.h"

namespace RenderEngine {

/// A frame the compositor could not compose; domain "VideoCompositor".
class CompositorError : public std::runtime_error {
public:
    enum Code { composingFailed = -1, noSourceFrames = -2, outputBufferUnavailable = -3, cancelled = -4 };
    CompositorError(Code code, const std::string& message) : std::runtime_error(message), code_(code) {}
    Code code() const { return code_; }
    static constexpr const char* domain = "VideoCompositor";

private:
    Code code_;
};

/// How a request ended: its composed frame, cancelled, or the error.
struct CompositionOutcome {
    struct Cancelled {};
    std::variant<Platform::Media::VideoFrame, Cancelled, CompositorError> result;

    bool isComposed() const { return std::holds_alternative<Platform::Media::VideoFrame>(result); }
    bool isCancelled() const { return std::holds_alternative<Cancelled>(result); }
};

class VideoCompositor final : public Platform::Media::VideoCompositor {
public:
    using Completion = std::function<void(CompositionOutcome)>;
    static constexpr const char* queueLabel = "com.orvanta.compositor";

    /// The SDR default configuration.
    VideoCompositor();
    explicit VideoCompositor(HDRConfiguration configuration);
    /// Finishes the requests already queued.
    ~VideoCompositor() override;

    const HDRConfiguration& hdrConfiguration() const { return configuration_; }

    /// Queues `request`; `completion` runs on the compositor's queue once it is finished.
    void startRequest(Platform::Media::VideoCompositionRequest request, Completion completion);
    /// Every request queued before this call finishes as cancelled. Returns at once.
    void cancelAllPendingRequests();

    /// Source frames are wanted as 8-bit BGRA.
    Platform::Media::PixelFormat sourcePixelFormat() const override { return Platform::Media::PixelFormat::bgra8; }
    /// SDR compositors and HDR ones on BT.2020 read planar Y'CbCr and write encoders' layouts.
    bool composesYCbCr() const override;
    /// The media layer's hook: runs the request on the queue and waits; throws CompositorError.
    Platform::Media::VideoFrame compose(const Platform::Media::VideoCompositionRequest& request) override;

    /// `image` rendered into a new buffer of `width` × `height` in the configuration's output format and
    /// colour space; empty for a size that is not positive. Callable from any thread.
    Platform::Imaging::PixelBuffer renderImage(const Platform::Imaging::Image& image, int width, int height) const;

    /// Frames answered with their source frame unchanged because nothing in the span alters it.
    std::uint64_t passedThroughFrameCount() const { return passedThrough_.load(); }
    /// Frames answered with their source frame converted to the encoder's layout, nothing else altering it.
    std::uint64_t convertedFrameCount() const { return converted_.load(); }

    /// Built-in effect instances whose filter effect is kept (one per instance met).
    std::size_t cachedEffectCount() const { return composer_.cachedEffectCount(); }

private:
    Platform::Media::VideoFrame composeFrame(const Platform::Media::VideoCompositionRequest& request);
    Platform::Media::VideoFrame render(const Platform::Imaging::Image& picture,
                                       const Platform::Media::VideoCompositionRequest& request) const;
    struct YCbCrLayout {
        bool halfWidthChroma;
        bool halfHeightChroma;
        int bitDepth;
        bool alpha = false;  ///< a fourth plane: coverage, the colour planes straight
    };
    /// The planes of an encoder layout the compositor writes directly; nothing for other formats.
    static std::optional<YCbCrLayout> ycbcrLayout(Platform::Media::PixelFormat format);
    /// `source` (planar Y'CbCr, BT.709 limited) in the encoder layout `format`, codes (alpha too) carried over.
    Platform::Media::VideoFrame convertedLayout(const Platform::Media::VideoFrame& source,
                                                Platform::Media::PixelFormat format) const;
    Platform::Media::VideoFrame renderYCbCr(const Platform::Imaging::Image& picture,
                                            Platform::Media::PixelFormat format, const YCbCrLayout& layout, int width,
                                            int height) const;

    HDRConfiguration configuration_;
    FrameComposer composer_;
    mutable OutputFramePool outputFrames_;
    std::atomic<bool> isCancelled_{false};
    std::atomic<std::uint64_t> passedThrough_{0};
    std::atomic<std::uint64_t> converted_{0};
    SerialQueue queue_{queueLabel};  // last: its thread stops before the members above go away
};

}  // namespace RenderEngine
