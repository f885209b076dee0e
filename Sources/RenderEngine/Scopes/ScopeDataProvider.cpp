#include "RenderEngine/Scopes/ScopeDataProvider.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "Platform/Core/Log.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/ThreadPool.h"
#include "Platform/Media/FrameConverter.h"
#include "RenderEngine/DisplayFrame.h"
#include "RenderEngine/Scopes/SamePicture.h"
#include "RenderEngine/Scopes/ScopeRenderer.h"

namespace RenderEngine {

using Platform::Media::PixelFormat;
using Platform::Media::VideoFrame;

struct ScopeDataProvider::Result {
    std::array<std::optional<Pixels>, 4> images;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

namespace {

using Result = ScopeDataProvider::Result;

// Draws the four scopes; a frame that cannot be converted gives nothing.
std::optional<Result> analyse(const VideoFrame& frame, const ScopeConfiguration& configuration,
                              const ScopeRenderer& renderer, Platform::Media::FrameConverter& converter,
                              ScopeRenderer::Storage storage) {
    if (frame.isEmpty() || frame.width() <= 0 || frame.height() <= 0) return std::nullopt;
    VideoFrame bgra = frame;
    try {
        if (frame.format() != PixelFormat::bgra8) bgra = displayFrame(frame, frame.width(), frame.height(), converter);
    } catch (const std::exception& error) {
        Platform::Core::Log::line("[Scopes] ", std::string("frame not analysed: ") + error.what());
        return std::nullopt;
    }
    const ScopeKernels::BgraView view{bgra.plane(0).data, bgra.width(), bgra.height(), bgra.plane(0).stride};
    Result result;
    auto pictures = renderer.renderAll(view, configuration, std::move(storage));
    for (std::size_t i = 0; i < pictures.size(); ++i)
        if (pictures[i]) result.images[i] = std::move(pictures[i]->pixels);
    result.width = configuration.outputWidth;
    result.height = configuration.outputHeight;
    return result;
}

}  // namespace

// The analysis thread: takes the newest submitted frame once the interval since the last start has
// passed, analyses it and posts the result to the main executor.
struct ScopeDataProvider::Worker : std::enable_shared_from_this<Worker> {
    Worker(ScopeDataProvider& owner, ScopeDataProviderOptions options)
        : renderer(options.maxThreads), interval(options.minimumInterval), owner(&owner) {}
    ~Worker() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        pool.shutdown();
    }

    void submit(VideoFrame frame, const ScopeConfiguration& configuration, std::uint64_t number) {
        std::lock_guard lock(mutex);
        pending = std::move(frame);
        pendingConfiguration = configuration;
        pendingNumber = number;
        if (running) return;
        running = true;
        pool.post([this] { run(); });
    }

    void run() {
        for (;;) {
            VideoFrame frame;
            ScopeConfiguration configuration;
            std::uint64_t number = 0;
            std::optional<VideoFrame> last;
            bool sameConfiguration = false;
            {
                std::unique_lock lock(mutex);
                wake.wait_until(lock, nextStart, [this] { return stopping; });
                if (stopping || !pending) {
                    running = false;
                    return;
                }
                frame = std::move(*pending);
                pending.reset();
                configuration = pendingConfiguration;
                number = pendingNumber;
                last = analysed;
                sameConfiguration = configuration == analysedConfiguration;
            }
            // Outside the lock: the frames are never written, and `last` keeps the analysed pixels alive.
            if (last && sameConfiguration && samePicture(*last, frame)) {
                report(number, std::nullopt, true);
                continue;
            }
            {
                std::lock_guard lock(mutex);
                nextStart = std::chrono::steady_clock::now() + interval;
            }
            auto result = analyse(frame, configuration, renderer, converter, takeSpare());
            if (result) remember(std::move(frame), configuration);
            report(number, std::move(result), false);
        }
    }

    // What was analysed last, for the next frame's comparison.
    void remember(VideoFrame frame, const ScopeConfiguration& configuration) {
        std::lock_guard lock(mutex);
        analysed = std::move(frame);
        analysedConfiguration = configuration;
    }
    void forget() {
        std::lock_guard lock(mutex);
        analysed.reset();
    }

    // Posts what became of submitted frame `number` to the main executor.
    void report(std::uint64_t number, std::optional<Result> result, bool unchanged) {
        {
            // A provider going away while its last analysis runs (the application shutting down) may
            // have outlived the main executor: the result then has nowhere to go and is dropped.
            std::lock_guard lock(mutex);
            if (stopping || !Platform::Core::hasMainExecutor()) return;
        }
        try {
            Platform::Core::mainExecutor().post(
                [weak = weak_from_this(), number, result = std::move(result), unchanged]() mutable {
                    const auto self = weak.lock();
                    if (!self || !self->owner) return;
                    if (result) self->owner->store(std::move(*result));
                    self->owner->settle(number, unchanged);
                });
        } catch (const std::logic_error&) {  // uninstalled since the test above
        }
    }

    // The memory of images the provider let go, drawn on again: a fresh megabyte or two for every analysis
    // costs more in page faults than the drawing.
    ScopeRenderer::Storage takeSpare() {
        std::lock_guard lock(mutex);
        return std::exchange(spare, {});
    }
    void giveBack(std::size_t scope, Pixels pixels) {
        std::lock_guard lock(mutex);
        spare[scope] = std::move(pixels);
    }

    const ScopeRenderer renderer;
    const std::chrono::milliseconds interval;
    ScopeDataProvider* owner;                   // main executor only; null once the provider is going
    Platform::Media::FrameConverter converter;  // the analysis thread's
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<VideoFrame> pending;
    ScopeConfiguration pendingConfiguration;
    std::uint64_t pendingNumber = 0;
    // The frame whose images were made last (by the worker or `processFrame`), and their configuration.
    std::optional<VideoFrame> analysed;
    ScopeConfiguration analysedConfiguration;
    ScopeRenderer::Storage spare;
    bool running = false;
    bool stopping = false;
    std::chrono::steady_clock::time_point nextStart{};
    Platform::Core::ThreadPool pool{1};
};

ScopeDataProvider::ScopeDataProvider(ScopeConfiguration configuration, ScopeDataProviderOptions options)
    : configuration_(configuration), worker_(std::make_shared<Worker>(*this, options)) {}

ScopeDataProvider::~ScopeDataProvider() { worker_->owner = nullptr; }

std::pair<std::int64_t, std::int64_t> ScopeDataProvider::outputSize(ScopeType type) const {
    if (type == ScopeType::vectorscope) return {configuration_.vectorscopeSize, configuration_.vectorscopeSize};
    return {scopeWidth_, scopeHeight_};
}

void ScopeDataProvider::setConfiguration(const ScopeConfiguration& configuration) {
    configuration_ = configuration;
    needsRerender_ = true;
    changed_.emit(Property::configuration);
}

void ScopeDataProvider::setShowGraticule(bool show) {
    auto next = configuration_;
    next.showGraticule = show;
    setConfiguration(next);
}

void ScopeDataProvider::setShowSkinToneLine(bool show) {
    auto next = configuration_;
    next.showSkinToneLine = show;
    setConfiguration(next);
}

void ScopeDataProvider::processFrame(const VideoFrame& frame) {
    Platform::Media::FrameConverter converter;
    if (auto result = analyse(frame, configuration_, worker_->renderer, converter, worker_->takeSpare())) {
        worker_->remember(frame, configuration_);
        store(std::move(*result));
    }
}

void ScopeDataProvider::submitFrame(VideoFrame frame) {
    worker_->submit(std::move(frame), configuration_, ++submitted_);
}

void ScopeDataProvider::settle(std::uint64_t number, bool unchanged) {
    settled_ = std::max(settled_, number);
    if (unchanged) ++unchanged_;
}

void ScopeDataProvider::clear() {
    // The next frame is analysed whatever it shows: the images it would stand on are gone.
    worker_->forget();
    bool had = false;
    for (auto& image : images_) {
        had = had || image.has_value();
        image.reset();
    }
    if (had) changed_.emit(Property::images);
}

void ScopeDataProvider::store(Result result) {
    bool differs = result.width != scopeWidth_ || result.height != scopeHeight_;
    for (std::size_t i = 0; i < images_.size(); ++i) {
        // A scope that could not be drawn keeps its previous image.
        if (!result.images[i]) continue;
        if (images_[i] != result.images[i]) {
            std::swap(images_[i], result.images[i]);
            differs = true;
        }
        if (result.images[i]) worker_->giveBack(i, std::move(*result.images[i]));
    }
    scopeWidth_ = result.width;
    scopeHeight_ = result.height;
    needsRerender_ = false;
    ++analyses_;
    if (differs) changed_.emit(Property::images);
}

}  // namespace RenderEngine
