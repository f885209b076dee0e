#pragma once
// ExportFormatPlugin: writes a movie file in one container format — begin a file, then video frames and
// audio blocks in time order, then finish it.

#include "CoreMediaPlus/Rational.h"
#include "Platform/Imaging/PixelBuffer.h"
#include "PluginKit/AudioPCMBuffer.h"
#include "PluginKit/ProcessingNode.h"

#include <filesystem>
#include <string>

namespace PluginKit {

class ExportFormatPlugin : public ProcessingNode {
public:
    /// Display name of the format.
    virtual std::string formatName() const = 0;
    /// File extension without the dot ("mov").
    virtual std::string fileExtension() const = 0;

    virtual Platform::Core::Task<> beginExport(std::filesystem::path destination) = 0;
    virtual Platform::Core::Task<> appendVideoFrame(const Platform::Imaging::PixelBuffer& frame,
                                                    CoreMediaPlus::Rational time) = 0;
    virtual Platform::Core::Task<> appendAudio(const AudioPCMBuffer& audio, CoreMediaPlus::Rational time) = 0;
    virtual Platform::Core::Task<> finishExport() = 0;
};

}  // namespace PluginKit
