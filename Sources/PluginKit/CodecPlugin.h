#pragma once
// CodecPlugin: encodes pictures into one compressed format and decodes them back.

#include "CoreMediaPlus/Rational.h"
#include "Platform/Imaging/PixelBuffer.h"
#include "PluginKit/ProcessingNode.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace PluginKit {

class CodecPlugin : public ProcessingNode {
public:
    /// The name of the compressed format (a four-character code or a codec name).
    virtual std::string codecName() const = 0;

    virtual Platform::Core::Task<std::vector<std::uint8_t>> encode(const Platform::Imaging::PixelBuffer& frame,
                                                                   CoreMediaPlus::Rational time) = 0;
    virtual Platform::Core::Task<std::shared_ptr<Platform::Imaging::PixelBuffer>> decode(
        std::span<const std::uint8_t> packet, CoreMediaPlus::Rational time) = 0;
};

}  // namespace PluginKit
