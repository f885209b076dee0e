/*
 * Runs a two-channel reverb whose settings arrive through atomics and take effect at the start of
 * a block. Setters only store a preset number and a mix; process compares that number with the one
 * last applied and reshapes the tank when they differ. allocate must come before process, which
 * uses the tank without a null check.
 */
#include "Platform/Audio/ReverbUnit.h"

#include <array>

#include "Platform/Audio/Internal/ReverbTank.h"
#include "Platform/Audio/Internal/Sanitise.h"

namespace Platform::Audio {

namespace {

using Internal::RoomShape;

// size, feedback, damping, pre-delay (ms), width — in preset number order.
constexpr std::array<RoomShape, 13> presetShapes = {{
    {0.55, 0.70, 0.60, 4.0, 0.8},   // small room
    {0.75, 0.78, 0.50, 8.0, 0.9},   // medium room
    {0.95, 0.84, 0.45, 12.0, 1.0},  // large room
    {1.15, 0.88, 0.35, 20.0, 1.0},  // medium hall
    {1.35, 0.92, 0.30, 30.0, 1.0},  // large hall
    {0.85, 0.86, 0.10, 0.0, 1.0},   // plate
    {0.90, 0.84, 0.40, 10.0, 1.0},  // medium chamber
    {1.10, 0.88, 0.40, 16.0, 1.0},  // large chamber
    {1.60, 0.95, 0.25, 40.0, 1.0},  // cathedral
    {1.00, 0.85, 0.55, 14.0, 1.0},  // large room 2
    {1.15, 0.89, 0.45, 24.0, 1.0},  // medium hall 2
    {1.20, 0.87, 0.30, 16.0, 1.0},  // medium hall 3
    {1.40, 0.93, 0.40, 36.0, 1.0},  // large hall 2
}};

}  // namespace

ReverbUnit::ReverbUnit() = default;
ReverbUnit::~ReverbUnit() = default;

void ReverbUnit::loadFactoryPreset(ReverbPreset preset) {
    const int value = static_cast<int>(preset);
    // Numbers outside the table are ignored and the current preset stays, so process can index the
    // table without a check of its own.
    if (value < 0 || value >= static_cast<int>(presetShapes.size())) return;
    preset_.store(value, std::memory_order_relaxed);
}

void ReverbUnit::setWetDryMix(float percent) {
    wetDryMix_.store(Internal::sanitised(percent, 0.0f, 100.0f, 0.0f), std::memory_order_relaxed);
}

void ReverbUnit::allocate(const AudioFormat& format, std::size_t maxFramesPerBlock) {
    tank_ =
        std::make_unique<Internal::ReverbTank>(format.sampleRate, format.channelCount >= 2 ? 2 : 1, maxFramesPerBlock);
    // No preset is numbered -1, so the next process call shapes the new tank even if the preset
    // has not changed.
    appliedPreset_ = -1;
}

void ReverbUnit::clearState() noexcept {
    if (tank_) tank_->clear();
}

void ReverbUnit::process(AudioBlock& block) noexcept {
    const int preset = preset_.load(std::memory_order_relaxed);
    if (preset != appliedPreset_) {
        tank_->setShape(presetShapes[static_cast<std::size_t>(preset)]);
        appliedPreset_ = preset;
    }
    // The two gains add up to 1: a mix of 25 % gives 0.25 wet and 0.75 dry.
    const float wet = wetDryMix() / 100.0f;
    float* right = block.channelCount() >= 2 ? block.channel(1).data() : nullptr;
    tank_->process(block.channel(0).data(), right, block.frameCount(), 1.0f - wet, wet);
}

}  // namespace Platform::Audio
