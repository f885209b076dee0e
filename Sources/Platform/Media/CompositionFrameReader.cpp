/*
 * Guards a composition video source built once in the constructor: times it cannot show yield an
 * empty frame, the rest are passed on to it.
 */
#include "Platform/Media/CompositionFrameReader.h"

#include "Platform/Media/Internal/PlaybackVideoSource.h"
#include "Platform/Media/MediaTimeArithmetic.h"

namespace Platform::Media {

CompositionFrameReader::CompositionFrameReader(std::shared_ptr<const Composition> composition,
                                               std::shared_ptr<const VideoComposition> videoComposition,
                                               int decoderThreads)
    : source_(Internal::makeCompositionVideoSource(std::move(composition), std::move(videoComposition),
                                                   Internal::VideoSourceOptions{decoderThreads})) {}

// The header only forward-declares the source's type, so its deletion has to be compiled here.
CompositionFrameReader::~CompositionFrameReader() = default;

VideoFrame CompositionFrameReader::frameAt(const Core::MediaTime& time) {
    // The source is tested first because end() is called through it. The accepted range is
    // half-open: zero is inside, the end time itself is not.
    if (!source_ || !time.isNumeric() || isBefore(time, Core::MediaTime(0, 1)) || !isBefore(time, source_->end()))
        return {};
    return source_->frameAt(time);
}

}  // namespace Platform::Media
