/*
 * Runs a block through a cascade of second-order filters, one per active band and channel, then
 * applies an overall gain. Setters clamp a value, store it in atomics and call changed(); process
 * compares version_ with the version it last applied and, on a difference, redesigns the filters
 * before it touches samples. The filters are used by preparation and rendering, while band and
 * responseDecibels work from the stored settings. Channels go through in pairs, with a single one
 * left over when their number is odd.
 */
#include "Platform/Audio/EqualizerUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Platform/Audio/Internal/Biquad.h"
#include "Platform/Audio/Internal/Sanitise.h"

namespace Platform::Audio {

namespace {

using Internal::BiquadCoefficients;
using Internal::BiquadShape;

constexpr float minFrequency = 10.0f;
constexpr float maxStoredFrequency = 100000.0f;  // the design takes it below Nyquist for the rate in use
constexpr float minGain = -96.0f;
constexpr float maxGain = 24.0f;
constexpr double butterworthQ = std::numbers::sqrt2 / 2.0;
// The cookbook's shelf slope 1: the steepest shelf that does not overshoot.
constexpr double shelfSlopeOneQ = std::numbers::sqrt2 / 2.0;

EqualizerFilterType sanitisedType(EqualizerFilterType type) {
    // A cast can give an enum a number without an enumerator, so the integer is checked. The check
    // relies on resonantHighShelf being the last value; a type added after it would turn into
    // parametric.
    const int value = static_cast<int>(type);
    return value >= 0 && value <= static_cast<int>(EqualizerFilterType::resonantHighShelf)
               ? type
               : EqualizerFilterType::parametric;
}

BiquadCoefficients designBand(const EqualizerBand& band, double sampleRate) {
    // Keeps the design below half the sample rate: a stored 20000 Hz becomes 15680 Hz at 32000 Hz.
    // The bandwidth is converted at this lowered frequency as well.
    const double frequency = std::min<double>(band.frequency, 0.49 * sampleRate);
    const double bandwidthQ = Internal::qFromBandwidth(band.bandwidth, frequency, sampleRate);
    const auto design = [&](BiquadShape shape, double q) {
        return Internal::designBiquad(shape, sampleRate, frequency, band.gain, q);
    };
    // The plain pass and shelf types use a fixed Q and ignore the bandwidth; parametric, resonant,
    // band-pass and band-stop types derive Q from it.
    switch (band.filterType) {
    case EqualizerFilterType::parametric:
        return design(BiquadShape::peaking, bandwidthQ);
    case EqualizerFilterType::lowPass:
        return design(BiquadShape::lowPass, butterworthQ);
    case EqualizerFilterType::highPass:
        return design(BiquadShape::highPass, butterworthQ);
    case EqualizerFilterType::resonantLowPass:
        return design(BiquadShape::lowPass, bandwidthQ);
    case EqualizerFilterType::resonantHighPass:
        return design(BiquadShape::highPass, bandwidthQ);
    case EqualizerFilterType::bandPass:
        return design(BiquadShape::bandPass, bandwidthQ);
    case EqualizerFilterType::bandStop:
        return design(BiquadShape::notch, bandwidthQ);
    case EqualizerFilterType::lowShelf:
        return design(BiquadShape::lowShelf, shelfSlopeOneQ);
    case EqualizerFilterType::highShelf:
        return design(BiquadShape::highShelf, shelfSlopeOneQ);
    case EqualizerFilterType::resonantLowShelf:
        return design(BiquadShape::lowShelf, bandwidthQ);
    case EqualizerFilterType::resonantHighShelf:
        return design(BiquadShape::highShelf, bandwidthQ);
    }
    return {};
}

// Peaking and shelving bands at 0 dB pass the signal unchanged; they are skipped.
bool isIdentity(const EqualizerBand& band) {
    switch (band.filterType) {
    case EqualizerFilterType::parametric:
    case EqualizerFilterType::lowShelf:
    case EqualizerFilterType::highShelf:
    case EqualizerFilterType::resonantLowShelf:
    case EqualizerFilterType::resonantHighShelf:
        // Compared exactly: a gain of 0.01 dB still runs a filter.
        return band.gain == 0.0f;
    default:
        return false;
    }
}

}  // namespace

// At least one band, so that the clamp in band() has a valid range.
EqualizerUnit::EqualizerUnit(int bandCount) : bandCount_(std::clamp(bandCount, 1, maxBands)) {}

EqualizerUnit::~EqualizerUnit() = default;

EqualizerBand EqualizerUnit::band(int index) const {
    // Reads clamp the index where the setters ignore a bad one: with four bands, band(9) returns
    // the last, while setGain on 9 does nothing.
    const AtomicBand& b = bands_[static_cast<std::size_t>(std::clamp(index, 0, bandCount_ - 1))];
    return {static_cast<EqualizerFilterType>(b.filterType.load()), b.frequency.load(), b.gain.load(),
            b.bandwidth.load(), b.bypass.load()};
}

void EqualizerUnit::setBand(int index, const EqualizerBand& band) {
    if (index < 0 || index >= bandCount_) return;
    setFilterType(index, band.filterType);
    setFrequency(index, band.frequency);
    setGain(index, band.gain);
    setBandwidth(index, band.bandwidth);
    setBandBypass(index, band.bypass);
}

void EqualizerUnit::setFilterType(int index, EqualizerFilterType type) {
    if (index < 0 || index >= bandCount_) return;
    bands_[static_cast<std::size_t>(index)].filterType.store(static_cast<int>(sanitisedType(type)));
    // Signalled after the store. In the other order process could rebuild from the old value,
    // record the new version and miss the change.
    changed();
}

void EqualizerUnit::setFrequency(int index, float hertz) {
    if (index < 0 || index >= bandCount_) return;
    bands_[static_cast<std::size_t>(index)].frequency.store(
        Internal::sanitised(hertz, minFrequency, maxStoredFrequency, 1000.0f));
    changed();
}

void EqualizerUnit::setGain(int index, float decibels) {
    if (index < 0 || index >= bandCount_) return;
    bands_[static_cast<std::size_t>(index)].gain.store(Internal::sanitised(decibels, minGain, maxGain, 0.0f));
    changed();
}

void EqualizerUnit::setBandwidth(int index, float octaves) {
    if (index < 0 || index >= bandCount_) return;
    bands_[static_cast<std::size_t>(index)].bandwidth.store(Internal::sanitised(octaves, 0.05f, 5.0f, 1.0f));
    changed();
}

void EqualizerUnit::setBandBypass(int index, bool bypass) {
    if (index < 0 || index >= bandCount_) return;
    bands_[static_cast<std::size_t>(index)].bypass.store(bypass);
    changed();
}

void EqualizerUnit::setGlobalGain(float decibels) {
    globalGain_.store(Internal::sanitised(decibels, minGain, maxGain, 0.0f));
    changed();
}

// Filters in series multiply, so their decibels add: two bands of +6 at the same frequency and a
// global gain of −3 give +9. Before prepare there is no rate to use, hence 48000. Identity bands
// need no test here, as they add 0 dB.
double EqualizerUnit::responseDecibels(double hertz) const {
    const double sampleRate = isPrepared() ? preparedFormat().sampleRate : 48000.0;
    double total = globalGain();
    for (int i = 0; i < bandCount_; ++i) {
        const EqualizerBand b = band(i);
        if (!b.bypass) total += Internal::magnitudeDecibels(designBand(b, sampleRate), hertz, sampleRate);
    }
    return total;
}

void EqualizerUnit::allocate(const AudioFormat& format, std::size_t) {
    // Band after band, with the channels of a band side by side: for two channels, band 3 channel
    // 1 is at 3 · 2 + 1 = 7.
    filters_.assign(static_cast<std::size_t>(bandCount_ * format.channelCount), Internal::BiquadState{});
    // The new filters hold no design yet. Zero makes process rebuild them, provided version_ has a
    // different value.
    appliedVersion_ = 0;
}

void EqualizerUnit::clearState() noexcept {
    // appliedVersion_ stays, so no redesign follows a requested reset: clear() has to leave the
    // coefficients in place.
    for (auto& filter : filters_) filter.clear();
}

void EqualizerUnit::updateCoefficients() noexcept {
    const auto channels = static_cast<std::size_t>(format().channelCount);
    for (int i = 0; i < bandCount_; ++i) {
        const EqualizerBand b = band(i);
        const auto index = static_cast<std::size_t>(i);
        activeBands_[index] = !b.bypass && !isIdentity(b);
        // A skipped band may keep old coefficients: the render loops test activeBands_ first, and
        // a band becomes active only by passing through here.
        if (!activeBands_[index]) continue;
        const BiquadCoefficients coefficients = designBand(b, format().sampleRate);
        for (std::size_t c = 0; c < channels; ++c) filters_[index * channels + c].coefficients = coefficients;
    }
    linearGlobalGain_ = static_cast<float>(Internal::decibelsToGain(globalGain()));
}

void EqualizerUnit::processChannelPair(std::size_t channel, AudioBlock& block, std::size_t frames) noexcept {
    // Up to three active bands per pass over the block (a cascade in one loop; see processPairCascade).
    constexpr std::size_t bandsPerPass = 3;
    const auto channels = static_cast<std::size_t>(block.channelCount());
    float* first = block.channel(static_cast<int>(channel)).data();
    float* second = block.channel(static_cast<int>(channel + 1)).data();
    std::array<Internal::BiquadState*, bandsPerPass> firstFilters{}, secondFilters{};
    std::size_t pending = 0;
    // The cascade length is a template argument, hence one branch per count; with nothing pending,
    // none runs.
    const auto flush = [&] {
        if (pending == 3)
            Internal::processPairCascade<3>(firstFilters.data(), first, secondFilters.data(), second, frames);
        if (pending == 2)
            Internal::processPairCascade<2>(firstFilters.data(), first, secondFilters.data(), second, frames);
        if (pending == 1)
            Internal::processPairCascade<1>(firstFilters.data(), first, secondFilters.data(), second, frames);
        pending = 0;
    };
    for (int i = 0; i < bandCount_; ++i) {
        if (!activeBands_[static_cast<std::size_t>(i)]) continue;
        firstFilters[pending] = &filters_[static_cast<std::size_t>(i) * channels + channel];
        secondFilters[pending] = &filters_[static_cast<std::size_t>(i) * channels + channel + 1];
        // Seven active bands run as passes of 3, 3 and 1, the last by the flush after the loop.
        if (++pending == bandsPerPass) flush();
    }
    flush();
}

void EqualizerUnit::process(AudioBlock& block) noexcept {
    // Read before the bands: if a setter signals during the rebuild, the recorded version is
    // already out of date and the next block rebuilds again.
    const std::uint64_t version = version_.load(std::memory_order_acquire);
    if (version != appliedVersion_) {
        appliedVersion_ = version;
        updateCoefficients();
    }
    const auto channels = static_cast<std::size_t>(block.channelCount());
    const std::size_t frames = block.frameCount();
    std::size_t c = 0;
    // Five channels give the pairs 0–1 and 2–3, and channel 4 goes band by band below. filters_ is
    // indexed with the block's channel count, which EffectUnit::render has checked against the
    // prepared one.
    for (; c + 1 < channels; c += 2) processChannelPair(c, block, frames);
    if (c < channels)
        for (int i = 0; i < bandCount_; ++i)
            if (activeBands_[static_cast<std::size_t>(i)])
                filters_[static_cast<std::size_t>(i) * channels + c].process(block.channel(static_cast<int>(c)).data(),
                                                                             frames);
    // Applied after the bands, and left out when it would change nothing.
    if (linearGlobalGain_ != 1.0f)
        for (std::size_t c = 0; c < channels; ++c)
            for (float& sample : block.channel(static_cast<int>(c))) sample *= linearGlobalGain_;
}

}  // namespace Platform::Audio
