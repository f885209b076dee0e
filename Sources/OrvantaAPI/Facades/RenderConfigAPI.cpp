#include "OrvantaAPI/Facades/RenderConfigAPI.h"

namespace OrvantaAPI {

RenderEngine::ScopeConfiguration RenderConfigAPI::createScopeConfiguration(RenderEngine::ScopeType) {
    RenderEngine::ScopeConfiguration configuration;
    configuration.outputWidth = 256;
    configuration.outputHeight = 256;
    configuration.brightness = 1.0f;
    configuration.showGraticule = true;
    configuration.paradeColumnCount = 256;
    configuration.vectorscopeSize = 256;
    configuration.showSkinToneLine = false;
    return configuration;
}

std::vector<RenderEngine::ScopeType> RenderConfigAPI::availableScopeTypes() {
    return {RenderEngine::allScopeTypes.begin(), RenderEngine::allScopeTypes.end()};
}

}  // namespace OrvantaAPI
