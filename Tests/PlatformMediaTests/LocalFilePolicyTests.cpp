// Media is opened from local regular files only: no URL, device, folder or pipe, and no format that
// pulls in other files (concat lists, playlists); refused before any network or second-file access.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Media/AssetProbe.h"
#include "Platform/Media/AudioReader.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/VideoDecoder.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace {

using namespace Platform::Media;
using namespace TestSupport;

// Returns the kind of error with which probeAsset refuses the path. If the probe succeeds, the
// test is already marked failed and the returned kind is only a filler, so callers that compare
// with EXPECT_NE still fail.
MediaError::Kind failureKind(const std::filesystem::path& path) {
    try {
        probeAsset(path);
    } catch (const MediaError& error) {
        return error.kind();
    }
    ADD_FAILURE() << path << " was opened";
    return MediaError::Kind::decodingFailed;
}

// A TCP listener on the loopback interface that records whether anyone connected.
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the zeroed address is 0, which lets the kernel choose a free one, so the
        // test cannot collide with a port in use.
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(fd_, 4), 0);
        // getsockname reads the chosen port back. It takes the buffer size in this variable and
        // overwrites it with the size of the address.
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd_); }
    int port() const { return port_; }
    // A connection waiting to be accepted makes a listening socket readable. The wait is at most
    // 100 ms, and since nothing is accepted, the connection stays queued and asking again gives
    // the same answer.
    bool wasContacted() const {
        pollfd waiting{fd_, POLLIN, 0};
        return ::poll(&waiting, 1, 100) > 0;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Watches one file for being opened or read.
class AccessWatch {
public:
    // Events count from this point on, so the watched file must be completely written before the
    // watch is made.
    explicit AccessWatch(const std::filesystem::path& file) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(::inotify_add_watch(fd_, file.c_str(), IN_OPEN | IN_ACCESS), 0);
    }
    ~AccessWatch() { ::close(fd_); }
    // The descriptor does not block, so with no event queued the read returns -1 at once and the
    // answer is false. Reading consumes the events, so a second call reports only newer ones. The
    // buffer is aligned for the inotify_event records the kernel writes.
    bool sawAccess() const {
        alignas(inotify_event) char buffer[4096];
        return ::read(fd_, buffer, sizeof buffer) > 0;
    }

private:
    int fd_ = -1;
};

TEST(LocalFilePolicy, UrlsAreRefusedWithoutTouchingTheNetwork) {
    Listener listener;
    // This address really accepts connections, so an attempt to open it would show up in the
    // listener instead of just failing.
    const std::string local = "http://127.0.0.1:" + std::to_string(listener.port()) + "/x.mp4";
    for (const std::string& url : {std::string("http://127.0.0.1:1/x.mp4"), local, std::string("tcp://127.0.0.1:1"),
                                   std::string("file:///etc/hostname")}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(failureKind(url), MediaError::Kind::refusedSource);
        // The probe, the video decoder and the audio reader are separate ways in, and each must
        // refuse the address itself.
        EXPECT_THROW(VideoDecoder{url}, MediaError);
        EXPECT_THROW(AudioReader{url}, MediaError);
    }
    EXPECT_FALSE(listener.wasContacted());
}

TEST(LocalFilePolicy, ListsAndPlaylistsNamingOtherFilesAreRefusedUnread) {
    TempDir dir;
    // The movie the lists name exists and is playable, so a refusal cannot come from a missing
    // target.
    const auto other = makeIndexedVideo(dir / "other.mp4", {.width = 64, .height = 48, .seconds = 0.2});
    writeFile(dir / "list.ffconcat", "ffconcat version 1.0\nfile 'other.mp4'\n");
    writeFile(dir / "list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:0.2,\nother.mp4\n#EXT-X-ENDLIST\n");
    writeFile(dir / "manifest.mpd",
              "<?xml version=\"1.0\"?><MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
              "profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\"><Period><AdaptationSet>"
              "<Representation id=\"1\" "
              "bandwidth=\"1\"><BaseURL>other.mp4</BaseURL></Representation></AdaptationSet></Period></MPD>\n");
    for (const char* name : {"list.ffconcat", "list.m3u8", "manifest.mpd"}) {
        SCOPED_TRACE(name);
        // A new watch for each list ties an access to the name shown in the trace.
        AccessWatch watch(other);
        EXPECT_EQ(failureKind(dir / name), MediaError::Kind::refusedSource);
        EXPECT_FALSE(watch.sawAccess());
    }
    // The concat protocol is only text to us: no such file.
    AccessWatch watch(other);
    // Only the kind that must not come back is fixed here. failureKind still fails the test if the
    // text opens as media.
    EXPECT_NE(failureKind("concat:" + other.string() + "|" + other.string()), MediaError::Kind::unreadableMedia);
    EXPECT_FALSE(watch.sawAccess());
}

TEST(LocalFilePolicy, DevicesFoldersAndPipesAreRefusedWithoutBlocking) {
    TempDir dir;
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so the
    // refusal has to come before such an open. /dev/zero would likewise never reach an end.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    for (const std::filesystem::path& path : {std::filesystem::path("/dev/zero"), dir.path(), dir / "pipe"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(failureKind(path), MediaError::Kind::refusedSource);
    }
}

TEST(LocalFilePolicy, ImageSequencePatternsReadOnlyTheNamedFile) {
    TempDir dir;
    makeStillImage(dir / "still.png", 32, 24);
    std::filesystem::copy_file(dir / "still.png", dir / "frame001.png");
    std::filesystem::copy_file(dir / "still.png", dir / "frame%03d.png");  // a real file whose name is also a pattern
    // The watch starts after the copies above, which open this file themselves. frame001.png is
    // what the pattern would expand to for number 1.
    AccessWatch watch(dir / "frame001.png");
    const AssetInfo info = probeAsset(dir / "frame%03d.png");
    EXPECT_EQ(info.videoTracks.size(), 1u);
    EXPECT_FALSE(watch.sawAccess());
}

TEST(LocalFilePolicy, SymbolicLinksToMediaFilesAreFollowed) {
    TempDir dir;
    const auto wav = makeToneAudio(dir / "tone.wav", {.seconds = 0.2});
    std::filesystem::create_symlink(wav, dir / "link.wav");
    // The rule about regular files is applied to what the link points to, not to the link.
    EXPECT_EQ(probeAsset(dir / "link.wav").audioTracks.size(), 1u);
}

}  // namespace
