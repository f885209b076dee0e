#pragma once
// DecoderShelf: open video decoders kept between the players that read the same files, so that a player
// replacing another (the program player after an edit) reads through the decoders the other had open,
// each still holding the frame it decoded last, instead of opening the file and decoding from a key frame
// anew. A decoder is lent to one user at a time, and handed out again only while its file has the size and
// modification time it had when the decoder opened it.
//
// Users give back, at once, the decoders one piece of work (a composed frame) used; those stay, and of
// the decoders given back earlier at most `spareCount` more stay, the longest idle closed first. The
// spares are an idle reserve (Platform::Core::IdleReserves): each holds tens of megabytes of decoded
// frames, so one left unused for a while is closed; the last piece of work's decoders stay, for the
// picture after an edit. Thread-safe; decoders are closed outside the lock users take.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Core/IdleReserves.h"
#include "Platform/Media/FileVersion.h"
#include "Platform/Media/VideoDecoder.h"

namespace Platform::Media {

class DecoderShelf final : public Core::IdleReserve {
public:
    /// A decoder with what the shelf knows of its file.
    struct Lent {
        std::unique_ptr<VideoDecoder> decoder;
        std::filesystem::path path;
        VideoDecoderOptions options;
        /// The file's version when the decoder was opened (nothing when it could not be told).
        std::optional<FileVersion> version;
        std::uint64_t lastUser = 0;
    };

    static constexpr std::size_t defaultSpareCount = 8;
    explicit DecoderShelf(std::size_t spareCount = defaultSpareCount);
    ~DecoderShelf();
    DecoderShelf(const DecoderShelf&) = delete;
    DecoderShelf& operator=(const DecoderShelf&) = delete;

    /// A number naming one user, never handed out before.
    static std::uint64_t newUser();
    /// An idle decoder of `path` with `options` (the one given back last), or a newly opened one. `user`
    /// names the caller: a decoder it gave back itself is handed out without looking at the file again.
    /// Throws as VideoDecoder's constructor.
    Lent take(const std::filesystem::path& path, const VideoDecoderOptions& options, std::uint64_t user);
    /// Gives back the decoders one piece of work of `user` used.
    void giveBack(std::vector<Lent> decoders, std::uint64_t user);

    /// Closes the spares given back before `unusedSince`; returns how many (the bytes they held are not
    /// known). The decoders given back last stay.
    std::size_t releaseIfUnusedSince(Clock::time_point unusedSince) override;

    std::size_t idleCount() const;

private:
    struct Shelved {
        Lent lent;
        std::uint64_t batch = 0;  ///< which `giveBack` put it here
        Clock::time_point givenBack;
    };

    const std::size_t spareCount_;
    mutable std::mutex mutex_;
    std::list<Shelved> idle_;  // given back last at the front
    std::uint64_t lastBatch_ = 0;
};

}  // namespace Platform::Media
