/*
 * Runs a video effect over one frame at a time, putting a guard around each call into the effect.
 * The guard turns an exception into text, which goes to the host's log under the effect's
 * identifier, and the caller gets the input frame back. Output buffers leave the pool in render
 * and return to it through recycle, or at once when the effect fails.
 */
#include "PluginKit/PluginEffectRenderer.h"

#include <exception>
#include <utility>

namespace PluginKit {

using Platform::Core::syncWait;
using Platform::Imaging::PixelBuffer;

namespace {

// Rethrowing is the only way to get at the type behind an exception_ptr. The text is copied into
// the result before the exception object goes away.
std::string describe(std::exception_ptr failure) {
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "an unknown error";
    }
}

// Runs one call into the plug-in; what it throws comes back as text.
template <class Call>
std::optional<std::string> guarded(Call&& call) {
    try {
        call();
        // An empty optional means success, so a failure whose text is empty still counts as one.
        return std::nullopt;
    } catch (...) {
        return describe(std::current_exception());
    }
}

}  // namespace

PluginEffectRenderer::PluginEffectRenderer(std::shared_ptr<VideoEffect> effect, std::shared_ptr<PluginHostService> host)
    : effect_(std::move(effect)), host_(std::move(host)) {
    // The name is fetched first so that a failed prepare can be logged under it. A failure in
    // either call is only reported, and construction goes on.
    if (const auto failure = guarded([&] { identifier_ = effect_->identifier(); }))
        report("could not be named: " + *failure);
    if (const auto failure = guarded([&] { syncWait(effect_->prepare(host_)); }))
        report("failed to prepare: " + *failure);
}

PluginEffectRenderer::~PluginEffectRenderer() {
    // An exception leaving a destructor would end the process, hence the guard.
    if (const auto failure = guarded([&] { syncWait(effect_->teardown()); }))
        report("failed to tear down: " + *failure);
}

std::shared_ptr<PixelBuffer> PluginEffectRenderer::render(std::shared_ptr<PixelBuffer> input,
                                                          const CoreMediaPlus::ParameterValues& parameters,
                                                          CoreMediaPlus::Rational time) {
    if (!input) return input;
    auto output = host_->texturePool().checkout(input->width(), input->height(), input->format());
    if (!output) return input;
    const auto failure = guarded([&] {
        const PixelBuffer& source = *input;
        syncWait(effect_->process(source.view(), output->view(), parameters, time, nullptr));
    });
    if (failure) {
        // The half-written buffer goes back for reuse, since the caller will never see it.
        host_->texturePool().checkin(std::move(output));
        report("failed at " + time.description() + "; the frame is left unchanged: " + *failure);
        return input;
    }
    return output;
}

void PluginEffectRenderer::recycle(std::shared_ptr<PixelBuffer> frame) {
    host_->texturePool().checkin(std::move(frame));
}

void PluginEffectRenderer::report(const std::string& message) const {
    host_->log(CoreMediaPlus::LogLevel::error, "Plug-in " + identifier_ + " " + message, identifier_);
}

}  // namespace PluginKit
