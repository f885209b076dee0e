#pragma once
// PlaybackPreferences: the playback preferences that act on the engine, applied at start and whenever one
// changes:
// - "Use proxy media for playback" switches the player to the ready proxies (the media browser's Proxies
//   switch changes the same state while the editor runs);
// - "Loop playback": playback that reaches the end of the timeline starts again from its start.
// "Audio scrubbing" and "Pre-roll duration" are read where the user scrubs and plays (ProgramPlayback).
// Main thread only.
#include <QObject>

#include <memory>

#include "Platform/Core/ScopedConnection.h"

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

class PlaybackPreferences final : public QObject {
    Q_OBJECT
public:
    explicit PlaybackPreferences(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QObject* parent = nullptr);

private:
    void applyProxyPlayback();
    void loopAtTheEnd();

    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
    Platform::Core::ScopedConnection transportConnection_;
    std::shared_ptr<bool> restarting_ = std::make_shared<bool>(false);
};

}  // namespace OrvantaApp
