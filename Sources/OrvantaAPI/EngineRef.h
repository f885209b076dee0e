#pragma once
// EngineRef: a weak way back to the engine for callbacks the engine hands out, so that they never keep it
// alive. Empty until the engine has finished building itself.
#include <memory>

namespace OrvantaAPI {

class OrvantaEngine;

class EngineRef final {
public:
    std::weak_ptr<OrvantaEngine> engine;
};

}  // namespace OrvantaAPI
