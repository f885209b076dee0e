/*
 * Converts frames for display on a thread of its own, holding at most one waiting request. A new
 * request replaces the waiting one, and run() takes it out under the mutex, then converts and
 * delivers unlocked, so callers never wait for a conversion.
 */
#include "RenderEngine/DisplayFrameWorker.h"

#include <exception>
#include <string>

#include "Platform/Core/Log.h"
#include "RenderEngine/DisplayFrame.h"

namespace RenderEngine {

DisplayFrameWorker::DisplayFrameWorker(std::function<void(Picture)> deliver)
    : deliver_(std::move(deliver)), thread_([this] { run(); }) {}

DisplayFrameWorker::~DisplayFrameWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void DisplayFrameWorker::request(Request request) {
    {
        std::lock_guard lock(mutex_);
        // Keeps the flag of a replaced request: pending true, then false, stays true.
        request.newFrame = request.newFrame || (pending_ && pending_->newFrame);
        pending_ = std::move(request);
    }
    wake_.notify_all();
}

void DisplayFrameWorker::dropPending() {
    std::lock_guard lock(mutex_);
    // A request run() has already taken is still delivered.
    pending_.reset();
}

void DisplayFrameWorker::run() {
    for (;;) {
        Request request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || pending_; });
            // Tested first, so stopping abandons a waiting request.
            if (stopping_) return;
            request = std::move(*pending_);
            pending_.reset();
        }
        Picture picture{request.frame, {}, request.number, request.newFrame};
        try {
            picture.shown = displayFrame(request.frame, request.width, request.height, converter_);
        } catch (const std::exception& error) {
            Platform::Core::Log::line("[Viewer] ", std::string("Cannot show a frame: ") + error.what());
            continue;
        }
        deliver_(std::move(picture));
    }
}

}  // namespace RenderEngine
