#pragma once
// ExportSession: writes a composition, composed by its video composition's compositor and mixed with
// its audio mix, to a movie file in the format of an ExportPreset.
//
// - Pictures: the frames the player would show (same decoders, same compositor hook), one for every
//   frame duration of the video composition from time zero to the composition's end; without a video
//   composition, the topmost track's frames at the sources' own rate. Each frame is scaled to the
//   preset's size, or the options' when they name one. HDR frames (half-float RGBA, or tagged PQ or HLG) keep their
//   primaries and transfer function in the file's tags (BT.2020 and PQ where the frames state none); HEVC then uses
//   Main 10, as it does for a composition with a video source deeper than 8 bits. ProRes 4444 carries the
//   pictures' alpha: transparent where nothing covers the frame, opaque where an opaque picture does.
// - Sound: every audio track rendered as the player renders it (CompositionAudio), mixed by the options'
//   audio mixer (summed without one), for exactly the composition's duration; a composition without audio
//   tracks, or options that leave the sound out, give a movie without sound.
// - The movie is written to a temporary file in the output folder and takes the output path's place
//   only when everything succeeded: a failed or cancelled export leaves whatever stood there untouched.
//
// `run` does the work on the calling thread (composing runs ahead on one thread of its own); `progress`,
// `status` and `cancel` are safe from any thread while it runs. A session runs once.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "Platform/Media/AudioMix.h"
#include "Platform/Media/CompositionAudio.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/ExportPreset.h"
#include "Platform/Media/VideoComposition.h"

namespace Platform::Media {

struct ExportOptions {
    /// x264/x265 speed preset ("ultrafast" … "veryslow"); empty keeps the encoder's "medium".
    std::string speedPreset{};
    /// Constant-quality factor (CRF) for H.264 and HEVC; 0 encodes at the preset's nominal bit rate for the
    /// picture size (the row's megabitsPerSecond × frameSizeBitRateFactor).
    int quality = 0;
    /// FFmpeg's threads per source decoder; 0 lets FFmpeg choose.
    int decoderThreads = 0;
    int audioSampleRate = 48000;
    int audioChannelCount = 2;
    /// False: the movie gets no audio stream, whatever audio tracks the composition has (an edit none of whose
    /// media has sound: a silent stream would only cost an audio encoder's work).
    bool sound = true;
    /// Mixes the movie's sound from the composition's audio tracks; empty: the tracks are summed. Called once,
    /// on the exporting thread, which then renders the mixer.
    std::function<std::shared_ptr<ExportAudioMixer>(std::shared_ptr<CompositionAudio> tracks)> audioMixer{};
    /// The picture size; 0 keeps the preset's.
    int width = 0;
    int height = 0;
};

class ExportSession {
public:
    enum class Status { waiting, exporting, completed, failed, cancelled };

    ExportSession(std::shared_ptr<const Composition> composition,
                  std::shared_ptr<const VideoComposition> videoComposition, std::shared_ptr<const AudioMix> audioMix,
                  ExportPreset preset, std::filesystem::path output, ExportOptions options = {});
    ExportSession(const ExportSession&) = delete;
    ExportSession& operator=(const ExportSession&) = delete;

    /// Exports. Throws MediaError: invalidArgument for an output path that is a folder, a missing output
    /// folder or an empty composition (nothing is written then); cancelled after `cancel`; otherwise
    /// the kind of the failure (decoding, composing, encoding, writing).
    void run();
    /// Ends a running export as soon as possible (or the next one at its start). Any thread.
    void cancel();

    /// From 0 to 1, never decreasing; 1 only once the movie is in place.
    double progress() const { return progress_.load(std::memory_order_acquire); }
    Status status() const { return status_.load(std::memory_order_acquire); }
    ExportPreset preset() const { return preset_; }
    const std::filesystem::path& output() const { return output_; }

private:
    void checkOutputPath() const;
    void exportMovie();
    void reportProgress(double value);

    std::shared_ptr<const Composition> composition_;
    std::shared_ptr<const VideoComposition> videoComposition_;
    std::shared_ptr<const AudioMix> audioMix_;
    ExportPreset preset_;
    std::filesystem::path output_;
    ExportOptions options_;
    std::stop_source stopSource_;
    std::atomic<double> progress_{0.0};
    std::atomic<Status> status_{Status::waiting};
};

}  // namespace Platform::Media
