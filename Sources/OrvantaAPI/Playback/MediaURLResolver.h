#pragma once
// The media URL resolver the engine installs in its composition builder: maps the file a clip's media is
// in to the file to read. There is no proxy registry yet, so every file resolves to itself; the proxy
// lookup goes here when proxies exist.
#include "RenderEngine/CompositionBuilder.h"

namespace OrvantaAPI {

RenderEngine::CompositionBuilder::URLResolver makeMediaURLResolver();

}  // namespace OrvantaAPI
