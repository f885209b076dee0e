#pragma once
// The media URL resolver the engine installs in its composition builder: maps the file a clip's media is
// in to the file to read. Playback reads the proxy registry's answer (the proxy while proxies are switched
// on and one is registered); a delivery (an export) always reads the original file.
#include <memory>

#include "MediaManager/ProxyManager.h"
#include "RenderEngine/CompositionBuilder.h"

namespace OrvantaAPI {

RenderEngine::CompositionBuilder::URLResolver makeMediaURLResolver(
    std::shared_ptr<const MediaManager::ProxyManager> proxies);

}  // namespace OrvantaAPI
