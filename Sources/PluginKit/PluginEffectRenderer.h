#pragma once
// PluginEffectRenderer: how the host runs a plug-in video effect over frames. Each frame is rendered into a
// buffer from the host service's pool through the effect's into-image form (with no command buffer: this host
// renders on the CPU), so steady rendering reuses a few buffers instead of allocating one per frame.
//
// A plug-in that throws while processing leaves the frame unchanged: `render` returns the input and reports the
// failure through the host service's log handler at error level. Nothing a plug-in throws leaves `render`.
// The effect is prepared with the host service at construction and torn down at destruction.
//
// `render` waits for the effect's task on the calling thread: call it off the main executor.

#include "PluginKit/PluginHostService.h"
#include "PluginKit/VideoEffect.h"

#include <memory>
#include <optional>
#include <string>

namespace PluginKit {

class PluginEffectRenderer {
public:
    PluginEffectRenderer(std::shared_ptr<VideoEffect> effect, std::shared_ptr<PluginHostService> host);
    ~PluginEffectRenderer();
    PluginEffectRenderer(const PluginEffectRenderer&) = delete;
    PluginEffectRenderer& operator=(const PluginEffectRenderer&) = delete;

    /// The frame through the effect in a pooled buffer, or `input` itself when the effect fails or no buffer can be
    /// had.
    std::shared_ptr<Platform::Imaging::PixelBuffer> render(std::shared_ptr<Platform::Imaging::PixelBuffer> input,
                                                           const CoreMediaPlus::ParameterValues& parameters,
                                                           CoreMediaPlus::Rational time);
    /// Returns a frame `render` gave and the caller no longer reads to the pool.
    void recycle(std::shared_ptr<Platform::Imaging::PixelBuffer> frame);

private:
    void report(const std::string& message) const;

    std::shared_ptr<VideoEffect> effect_;
    std::shared_ptr<PluginHostService> host_;
    std::string identifier_;
};

}  // namespace PluginKit
