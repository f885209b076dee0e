#pragma once
// DisplayFrameWorker: makes the pictures a viewer draws (displayFrame: 8-bit BGRA at the drawn size) on a
// thread of its own, so that converting and scaling never runs on the GUI thread. It keeps only the newest
// request: one not yet taken is replaced by the next (a new size of the same frame keeps it a new frame).
// Each finished picture goes to `deliver`, called on the worker's thread; a frame that cannot be converted
// is logged and skipped. The destructor waits for a conversion under way (its picture is still delivered)
// and drops a request not yet taken.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "Platform/Media/FrameConverter.h"
#include "Platform/Media/VideoFrame.h"
#include "RenderEngine/DisplayFrame.h"

namespace RenderEngine {

class DisplayFrameWorker {
public:
    struct Request {
        Platform::Media::VideoFrame frame;
        int width = 1;
        int height = 1;
        std::uint64_t number = 0;  ///< the caller's, handed back with the picture
        bool newFrame = false;     ///< false: the same frame again at another size
    };
    struct Picture {
        Platform::Media::VideoFrame frame;  ///< as requested
        Platform::Media::VideoFrame shown;  ///< 8-bit BGRA of the requested size
        std::uint64_t number = 0;
        bool newFrame = false;
    };

    explicit DisplayFrameWorker(std::function<void(Picture)> deliver);
    ~DisplayFrameWorker();
    DisplayFrameWorker(const DisplayFrameWorker&) = delete;
    DisplayFrameWorker& operator=(const DisplayFrameWorker&) = delete;

    void request(Request request);
    /// Forgets the request not yet taken.
    void dropPending();

private:
    void run();

    std::function<void(Picture)> deliver_;
    Platform::Media::FrameConverter converter_{displayResampling};  // the worker thread's
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Request> pending_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace RenderEngine
