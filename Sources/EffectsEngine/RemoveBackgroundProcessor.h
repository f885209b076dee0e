#pragma once
// RemoveBackgroundProcessor: the per-instance processor behind the "Remove Background" effect.
//
// Each frame's subject is found by a subject-mask provider (Platform/Vision), followed from frame to
// frame (RemoveBackgroundTracking.h), smoothed over time by mixing in the previous frame's matte, shaped
// by the edge parameters and used to put the frame in front of a new background (RemoveBackgroundBackdrop.h).
//
// The processor keeps state between frames — the tracked box, a lost-frame count, the last time, the
// previous matte, the matte of the last frame time and the last background picture — so one processor
// must see the frames of one effect instance in time order, with their presentation times:
// - the same time (within 1e-6 s) with the same tracking flag, smoothing and size reuses the matte
//   without asking the provider again;
// - a time earlier than the last one, or more than 0.5 s after it, forgets the tracked box, the count and
//   the previous matte before detecting;
// - a frame without any matte reuses the previous matte for up to 5 frames in a row, then passes the
//   frame through unchanged;
// - the matte is mixed with the previous one by the tracking smoothing (0…0.95; 0.01 or less does not mix).
// Processing never fails: whatever goes wrong hands back the input frame. Calls are serialised by an
// internal mutex, so any thread may call; distinct processors share nothing.

#include "CoreMediaPlus/ParameterValues.h"
#include "CoreMediaPlus/Rational.h"
#include "EffectsEngine/RemoveBackgroundBackdrop.h"
#include "EffectsEngine/RemoveBackgroundSettings.h"
#include "EffectsEngine/RemoveBackgroundTracking.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Vision/SubjectMaskProvider.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace EffectsEngine {

class RemoveBackgroundProcessor {
public:
    using Image = Platform::Imaging::Image;

    /// A processor that finds subjects with the classical provider.
    RemoveBackgroundProcessor();
    /// A processor that asks `provider` (never null) for its masks.
    explicit RemoveBackgroundProcessor(std::shared_ptr<Platform::Vision::SubjectMaskProvider> provider);
    ~RemoveBackgroundProcessor();
    RemoveBackgroundProcessor(const RemoveBackgroundProcessor&) = delete;
    RemoveBackgroundProcessor& operator=(const RemoveBackgroundProcessor&) = delete;

    /// The frame with its background replaced as `parameters` say; `timeSeconds` is the frame's
    /// presentation time.
    Image process(const Image& image, const CoreMediaPlus::ParameterValues& parameters, double timeSeconds);

    /// Forgets the tracked box, the count, the previous matte and the reusable matte; the last time and
    /// the background picture stay.
    void reset();

    /// The state carried between frames, for diagnostics.
    struct StateSnapshot {
        SubjectTrackingState tracking;
        std::optional<double> lastTime;
        bool hasPreviousMatte = false;
        bool hasReusableMatte = false;
    };
    StateSnapshot snapshot() const;

private:
    struct ReusableMatte {
        double time = 0;
        bool track = true;
        double smoothing = 0;
        double width = 0;
        double height = 0;
        Image matte;
    };

    std::optional<Image> currentMatte(const Image& frame, const RemoveBackgroundSettings& settings, double time);
    std::optional<Image> detectMatte(const Image& frame, bool track);
    bool fitsFrame(const Image& matte, const Platform::Imaging::Rect& extent) const;

    mutable std::mutex lock_;
    std::shared_ptr<Platform::Vision::SubjectMaskProvider> provider_;
    SubjectTrackingState tracking_;
    std::optional<double> lastTime_;
    std::optional<Image> previousMatte_;
    std::optional<ReusableMatte> cached_;
    RemoveBackgroundBackdrop backdrop_;
};

/// The custom-effect callback of "Remove Background": hands each frame to its own processor with the frame
/// time in seconds (numerator ÷ denominator, 0 for a zero denominator).
struct RemoveBackgroundCallback {
    std::shared_ptr<RemoveBackgroundProcessor> processor;

    Platform::Imaging::Image operator()(const Platform::Imaging::Image& image,
                                        const CoreMediaPlus::ParameterValues& parameters,
                                        const CoreMediaPlus::Rational& time) const {
        return processor->process(image, parameters, time.seconds());
    }
};

}  // namespace EffectsEngine
