#include "OrvantaAPI/Playback/MediaURLResolver.h"

namespace OrvantaAPI {

RenderEngine::CompositionBuilder::URLResolver makeMediaURLResolver() {
    return [](std::filesystem::path url) -> Platform::Core::Task<std::filesystem::path> { co_return url; };
}

}  // namespace OrvantaAPI
