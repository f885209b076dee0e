// The decoder shelf: decoders given back are lent to the next user of the same file, still decode every
// time exactly from wherever they were left, and are never handed out for a file changed since; spares left
// unused are closed, never one lent meanwhile, while the last batch given back stays.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "MediaTestSupport.h"
#include "Platform/Media/DecoderShelf.h"
#include "SharedClips.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace {

using namespace Platform::Media;
using Platform::Core::MediaTime;
using namespace MediaTestSupport;

std::vector<DecoderShelf::Lent> one(DecoderShelf::Lent lent) {
    std::vector<DecoderShelf::Lent> batch;
    batch.push_back(std::move(lent));
    return batch;
}

TEST(DecoderShelfTest, AGivenBackDecoderIsLentToTheNextUserAndDecodesEveryTimeExactly) {
    // 30 fps, one 250-frame group of pictures: the next user asks the same frame, later and earlier ones.
    const auto& clip = decoderClip(ClipKind::h264LongGop).path;
    DecoderShelf shelf;
    const auto first = DecoderShelf::newUser();
    const auto second = DecoderShelf::newUser();
    auto lent = shelf.take(clip, {}, first);
    EXPECT_EQ(frameIndexOf(lent.decoder->frameAt(MediaTime(5, 1))), 150);
    shelf.giveBack(one(std::move(lent)), first);

    lent = shelf.take(clip, {}, second);
    EXPECT_EQ(shelf.idleCount(), 0u) << "the decoder given back was lent, not a new one opened";
    for (const int frame : {150, 151, 200, 12, 299, 0}) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(frameIndexOf(lent.decoder->frameAt(MediaTime(frame, 30))), frame);
    }
}

TEST(DecoderShelfTest, OnlyTheSameFileTrackAndDecodingShareADecoder) {
    const auto& clip = decoderClip(ClipKind::h264LongGop).path;
    const auto& other = decoderClip(ClipKind::matroska).path;
    DecoderShelf shelf;
    const auto user = DecoderShelf::newUser();
    shelf.giveBack(one(shelf.take(clip, {.threadCount = 1}, user)), user);

    shelf.take(other, {.threadCount = 1}, user);
    shelf.take(clip, {.threadCount = 2}, user);
    EXPECT_EQ(shelf.take(clip, {.outputFormat = PixelFormat::bgra8, .threadCount = 1}, user)
                  .decoder->frameAt(MediaTime(0, 1))
                  .format(),
              PixelFormat::bgra8);
    EXPECT_EQ(shelf.idleCount(), 1u) << "none of those took the decoder on the shelf";
    shelf.take(clip, {.threadCount = 1}, user);
    EXPECT_EQ(shelf.idleCount(), 0u);
}

TEST(DecoderShelfTest, AFileChangedSinceItsDecoderOpenedItIsOpenedAgain) {
    TestSupport::TempDir folder("orvanta-decoder-shelf");
    const auto file = folder / "clip.mp4";
    TestSupport::makeIndexedVideo(file, {.width = 320, .height = 180, .seconds = 1.0});
    DecoderShelf shelf;
    const auto first = DecoderShelf::newUser();
    auto lent = shelf.take(file, {}, first);
    EXPECT_EQ(lent.decoder->frameAt(MediaTime(0, 1)).width(), 320);
    shelf.giveBack(one(std::move(lent)), first);

    // Written again in place: another size (and another modification time).
    TestSupport::makeIndexedVideo(file, {.width = 160, .height = 90, .seconds = 1.5});
    lent = shelf.take(file, {}, DecoderShelf::newUser());
    EXPECT_EQ(lent.decoder->frameAt(MediaTime(0, 1)).width(), 160);
    EXPECT_EQ(shelf.idleCount(), 0u) << "the stale decoder was closed";
}

TEST(DecoderShelfTest, TheLastBatchGivenBackStaysWithAtMostTheSpareCountOfOlderOnes) {
    const auto& clip = decoderClip(ClipKind::h264LongGop).path;
    DecoderShelf shelf(1);
    const auto user = DecoderShelf::newUser();
    const auto takeSome = [&](int count) {
        std::vector<DecoderShelf::Lent> batch;
        for (int i = 0; i < count; ++i) batch.push_back(shelf.take(clip, {}, user));
        return batch;
    };
    auto older = takeSome(3);
    auto newer = takeSome(2);
    shelf.giveBack(std::move(older), user);
    EXPECT_EQ(shelf.idleCount(), 3u) << "a frame's decoders all stay, however many";
    shelf.giveBack(std::move(newer), user);
    EXPECT_EQ(shelf.idleCount(), 3u) << "the two given back last and one spare";
}

TEST(DecoderShelfTest, SparesUnusedSinceTheAskedTimeCloseAndTheLastBatchStays) {
    // The thread count tells the decoders apart: a take with it finds that decoder, or opens another.
    const auto& clip = decoderClip(ClipKind::h264LongGop).path;
    DecoderShelf shelf;
    const auto user = DecoderShelf::newUser();
    const auto decoder = [&](int threads) { return shelf.take(clip, {.threadCount = threads}, user); };
    auto unused = decoder(1);
    auto usedAgain = decoder(2);
    auto last = decoder(3);
    EXPECT_EQ(frameIndexOf(last.decoder->frameAt(MediaTime(2, 1))), 60);
    shelf.giveBack(one(std::move(unused)), user);
    shelf.giveBack(one(std::move(usedAgain)), user);
    const auto mark = DecoderShelf::Clock::now();
    shelf.giveBack(one(decoder(2)), user);
    shelf.giveBack(one(std::move(last)), user);

    EXPECT_EQ(shelf.releaseIfUnusedSince(mark - std::chrono::hours(1)), 0u) << "all used since";
    EXPECT_EQ(shelf.releaseIfUnusedSince(mark), 1u) << "the spare given back before the time";
    EXPECT_EQ(shelf.idleCount(), 2u);
    const auto reopened = decoder(1);
    EXPECT_EQ(shelf.idleCount(), 2u) << "the spare closed was the one unused since";

    // As the sweeper asks, through the process's reserves: the other spare goes, the last batch stays as it was.
    Platform::Core::IdleReserves::shared().sweep(DecoderShelf::Clock::now() + std::chrono::hours(1));
    EXPECT_EQ(shelf.idleCount(), 1u);
    last = shelf.take(clip, {.threadCount = 3}, DecoderShelf::newUser());
    EXPECT_EQ(shelf.idleCount(), 0u) << "the last batch's decoder was lent, not a new one opened";
    EXPECT_EQ(frameIndexOf(last.decoder->frameAt(MediaTime(61, 30))), 61);
}

TEST(DecoderShelfTest, ADecoderTakenWhileSparesAreClosedStaysWithItsUser) {
    // Two users, each with decoders of its own (another thread count), give back a frame's decoder in turn:
    // each one's decoder is a spare once the other has given back after it, until its user takes it again,
    // while this thread closes every spare over and over.
    const auto& clip = decoderClip(ClipKind::h264LongGop).path;
    DecoderShelf shelf;
    std::atomic<std::size_t> closed{0};
    std::atomic<int> playing{2};
    const auto play = [&](int threads, int firstFrame) {
        const auto user = DecoderShelf::newUser();
        for (int round = 0; round < 30 || (closed < 10 && round < 3000); ++round) {
            auto lent = shelf.take(clip, {.threadCount = threads}, user);
            for (int frame = firstFrame; frame < firstFrame + 3; ++frame)
                EXPECT_EQ(frameIndexOf(lent.decoder->frameAt(MediaTime(frame, 30))), frame);
            shelf.giveBack(one(std::move(lent)), user);
            std::this_thread::sleep_for(std::chrono::microseconds(500));  // until the next frame is due
        }
        --playing;
    };
    std::thread first(play, 1, 0);
    std::thread second(play, 2, 10);
    while (playing > 0) closed += shelf.releaseIfUnusedSince(DecoderShelf::Clock::now() + std::chrono::hours(1));
    first.join();
    second.join();
    EXPECT_GE(closed, 10u) << "spares were closed while the users played";
    shelf.releaseIfUnusedSince(DecoderShelf::Clock::now() + std::chrono::hours(1));
    EXPECT_EQ(shelf.idleCount(), 1u) << "the last decoder given back stays";
}

}  // namespace
