#pragma once
// EffectChain: a self-contained, ordered list of filter effects, each with its own parameter values,
// keyframe tracks and on/off switch, folded over an image at a time. The lightweight counterpart of
// EffectStack: it holds filter effects directly, is not observable, and belongs to one thread at a time.
//
// Index operations refuse out-of-range indices by returning false and changing nothing.

#include "CoreMediaPlus/ParameterValues.h"
#include "CoreMediaPlus/Rational.h"
#include "EffectsEngine/AnimatedParameters.h"
#include "EffectsEngine/CIFilterEffect.h"
#include "Platform/Imaging/Image.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace EffectsEngine {

class EffectChain {
public:
    struct Entry {
        std::shared_ptr<const CIFilterEffect> effect;
        CoreMediaPlus::ParameterValues parameters;
        KeyframeTracks keyframeTracks;
        bool isEnabled = true;

        /// `parameters` with every parameter whose track has keyframes replaced by (or added as) the track's
        /// value at `time`.
        CoreMediaPlus::ParameterValues evaluatedParameters(const CoreMediaPlus::Rational& time) const;
    };

    EffectChain() = default;
    explicit EffectChain(std::vector<Entry> entries) : entries_(std::move(entries)) {}

    const std::vector<Entry>& entries() const { return entries_; }
    /// Edits one entry's parameters, tracks or switch in place; the index must be in range.
    Entry& entry(std::size_t index) { return entries_.at(index); }

    void append(Entry entry) { entries_.push_back(std::move(entry)); }
    /// False (no change) unless 0 ≤ index < count.
    bool remove(std::int64_t index);
    /// Same rule as EffectStack::move: the destination is to − 1 when from < to, else to.
    bool move(std::int64_t from, std::int64_t to);

    /// The image folded through every enabled entry in order, each applied with its parameters evaluated at
    /// `time`; the input itself when nothing is enabled. Custom effects are applied as at time zero.
    Platform::Imaging::Image process(const Platform::Imaging::Image& image, const CoreMediaPlus::Rational& time) const;

private:
    std::vector<Entry> entries_;
};

}  // namespace EffectsEngine
