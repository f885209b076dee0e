#pragma once
// ClipMediaCache: the pictures and sound overviews the timeline's clips show, kept on the GUI thread so
// painting only ever reads memory. A paint asks for what it would draw; what is not there yet is drawn as a
// placeholder and remembered with its distance from the middle of the view. After the paint, `schedule`
// replaces the waiting list with what that paint asked for, nearest first, so requests for a zoom or
// scroll position the view has left are dropped; one thumbnail and one waveform load at a time on a worker
// of the cache's own, through the engine's thumbnail generator and waveform facade. Each finished load
// calls `loaded` (the view repaints, asking again for what is still missing).
//
// Thumbnails are kept in at most `thumbnailBudgetBytes` (unless told otherwise): past it, those asked for longest ago
// go first, but never one the last paint showed, so a view that shows more than the budget holds still settles (the
// cache then holds what that one view shows). Waveforms are generated once per file at `waveformRate` buckets per
// second, fine enough for one bucket per point at the largest zoom, and decimated when drawn. A file that cannot be
// read is remembered as such and not asked for again.
#include <QImage>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "AudioEngine/WaveformData.h"
#include "CoreMediaPlus/Rational.h"
#include "OrvantaApp/Common/GuiTask.h"
#include "Platform/Core/ThreadPool.h"
#include "Platform/Core/Uuid.h"

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

class ClipMediaCache {
public:
    using WaveformPtr = std::shared_ptr<const AudioEngine::WaveformData>;
    static constexpr int waveformRate = 200;
    static constexpr int thumbnailWidth = 120;
    static constexpr int thumbnailHeight = 68;
    /// About 2,000 thumbnails.
    static constexpr std::int64_t thumbnailBudgetBytes = std::int64_t{64} << 20;

    /// What the clips of one asset can show: its file, and whether it has pictures and sound.
    struct Source {
        std::filesystem::path url;
        bool hasVideo = false;
        bool hasAudio = false;
    };

    ClipMediaCache(OrvantaAPI::OrvantaEngine& engine, std::function<void()> loaded,
                   std::int64_t thumbnailBudget = thumbnailBudgetBytes);
    ~ClipMediaCache();
    ClipMediaCache(const ClipMediaCache&) = delete;
    ClipMediaCache& operator=(const ClipMediaCache&) = delete;

    /// The asset's file and kinds, or nothing for an id naming no imported asset.
    const Source* source(const Platform::Core::Uuid& assetID);
    /// The frame of `url` at `time` (a time on a 1/600 s grid) when loaded; else null, and it is asked for.
    const QImage* thumbnail(const std::filesystem::path& url, const CoreMediaPlus::Rational& time, double distance);
    /// The file's overview when loaded; else null, and it is asked for.
    WaveformPtr waveform(const std::filesystem::path& url, double distance);
    /// Starts loading what the last paint asked for, nearest first; forgets older requests.
    void schedule();

    /// Loads waiting or running (tests wait for none).
    std::size_t pendingLoads() const;
    /// Thumbnails kept (loaded, or remembered as unreadable) and the bytes they count for.
    std::size_t thumbnailCount() const { return thumbnails_.size(); }
    std::int64_t thumbnailBytes() const { return thumbnailBytes_; }

private:
    struct ThumbnailKey {
        std::string url;
        std::int64_t numerator;
        std::int64_t denominator;
        friend auto operator<=>(const ThumbnailKey&, const ThumbnailKey&) = default;
    };
    struct KeptThumbnail {
        QImage image;               // null: the frame could not be read
        std::uint64_t lastUse = 0;  // `useCounter_` when last stored or asked for
    };
    template <class Key>
    struct Queue {
        std::map<Key, double> asked;  // by the paint under way: nearest distance per item
        std::vector<Key> waiting;     // nearest first
        std::optional<Key> running;
    };

    void startThumbnail();
    void startWaveform();
    /// Takes the nearest waiting item of `queue` and starts `load` for it (made by `makeLoad(key)`, run on the
    /// workers); its result, or an empty one after a logged failure, goes into `results`, then `next` runs.
    template <class Key, class Value, class MakeLoad>
    void startNext(Queue<Key> ClipMediaCache::*queue, std::map<Key, Value> ClipMediaCache::*results,
                   void (ClipMediaCache::*finished)(const Key&), const char* what, MakeLoad makeLoad);
    void thumbnailFinished(const ThumbnailKey& key);
    void waveformFinished(const std::string&) { startWaveform(); }
    /// Lets the thumbnails asked for longest ago go while over the budget, keeping those the last paint asked for.
    void trimThumbnails();
    static std::int64_t bytesOf(const ThumbnailKey& key, const KeptThumbnail& kept);

    OrvantaAPI::OrvantaEngine& engine_;
    std::function<void()> loaded_;
    const std::int64_t thumbnailBudget_;
    std::unordered_map<Platform::Core::Uuid, std::optional<Source>> sources_;
    std::uint64_t assetRevision_ = 0;
    std::map<ThumbnailKey, KeptThumbnail> thumbnails_;
    std::int64_t thumbnailBytes_ = 0;
    std::uint64_t useCounter_ = 0;
    std::uint64_t lastPaintStart_ = 0;  // the first stamp of the paint the last `schedule` followed
    std::uint64_t nextPaintStart_ = 0;
    std::map<std::string, WaveformPtr> waveforms_;  // null: the file's sound could not be read
    Queue<ThumbnailKey> thumbnailQueue_;
    Queue<std::string> waveformQueue_;
    // Set when the cache goes, so that a long decode under way stops instead of holding up the close.
    std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
    Platform::Core::ThreadPool workers_{2};
    GuiTaskScope tasks_;
};

}  // namespace OrvantaApp
