#pragma once
// The program picture at a time, as a viewer would get it: an output attached to the engine's program
// player, an exact seek of the transport, the frame the output then holds (BGRA), the output removed.
#include <memory>
#include <optional>

#include "OrvantaAPI/OrvantaEngine.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/RunLoopTasks.h"
#include "Platform/Media/Player.h"
#include "Platform/Media/VideoOutput.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaAPITesting {

inline std::optional<Platform::Media::VideoFrame> programFrameAt(Platform::Core::RunLoop& loop,
                                                                 OrvantaAPI::OrvantaEngine& engine,
                                                                 const CoreMediaPlus::Rational& time) {
    auto player = engine.transport().currentPlayer()->mediaPlayer();
    auto output = std::make_shared<Platform::Media::VideoOutput>(
        Platform::Media::VideoOutputSettings{.pixelFormat = Platform::Media::PixelFormat::bgra8});
    player->currentItem()->addOutput(output);
    Platform::Core::runUntilComplete(loop, engine.transport().seek(time));
    auto frame = output->latestFrame();
    player->currentItem()->removeOutput(*output);
    return frame;
}

}  // namespace OrvantaAPITesting
