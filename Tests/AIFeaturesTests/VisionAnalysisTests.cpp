/*
 * Tests face detection on a real photograph and object tracking on footage whose square has a
 * known place in each frame. Boxes are fractions of the picture with the origin at the lower left,
 * while ffmpeg and the footage count pixels from the top, so the expected positions are flipped
 * before comparing. Trackers are started with the square's box in frame 0 and then given decoded
 * frames in order; the single and the multiple tracker must agree on when the square is lost.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AIFeatures/FaceAnalyzer.h"
#include "AIFeatures/ObjectTracking.h"
#include "Platform/Media/VideoDecoder.h"
#include "Platform/Vision/ImageFile.h"
#include "Support/MediaFixtures.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"

namespace {

using AIFeatures::NormalizedRect;
using Platform::Vision::FrameView;

// OpenCV's example picture of a footballer, read in place from the installed documentation package.
const std::filesystem::path facePicture = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg";

// The view gets a pointer into the image's pixels, so keep the image alive while the view is in
// use. Rows are tightly packed, four bytes to a pixel.
FrameView viewOf(const Platform::Vision::RgbaImage& image) {
    return {image.pixels.data(), image.width, image.height, image.width * 4};
}

bool contains(const NormalizedRect& box, double x, double y) {
    return x >= box.x && x <= box.x + box.width && y >= box.y && y <= box.y + box.height;
}

TEST(FaceAnalysis, FindsTheFaceInAFrameAndNoneInAnEmptyOne) {
    // Without the picture the test is skipped, not failed.
    if (!std::filesystem::exists(facePicture)) GTEST_SKIP() << "opencv-doc is not installed: " << facePicture;
    TestSupport::TempDir folder;
    // The picture on a 640 × 400 frame at (46, 29): the face's centre, at about (241, 111) in the picture, lands at
    // (287, 140).
    TestSupport::runFfmpeg({"-f", "lavfi", "-i", "color=c=0x305070:s=640x400:d=1", "-i", facePicture.string(),
                            "-filter_complex", "[0][1]overlay=46:29", "-frames:v", "1",
                            (folder / "frame.png").string()});
    const auto frame = Platform::Vision::readImageFile(folder / "frame.png");
    ASSERT_TRUE(frame);
    const auto faces = AIFeatures::FaceAnalyzer().detectFaces(viewOf(*frame));
    // Gives x = 0.448 and y = 0.65: row 140 of 400 from the top is 0.35 down, hence 0.65 up.
    const double x = 287.0 / 640, y = 1.0 - 140.0 / 400;
    std::string found;
    for (const auto& f : faces)
        found += "(" + std::to_string(f.boundingBox.x * 640) + ", " + std::to_string((1 - f.boundingBox.y) * 400) +
                 " " + std::to_string(f.boundingBox.width * 640) + ") ";
    // A box around the face, not one that merely covers much of the picture.
    EXPECT_TRUE(std::any_of(faces.begin(), faces.end(), [&](const auto& f) {
        // Containing the point is not enough, as a box over the whole frame would pass; the width
        // must also stay under 80 pixels.
        return contains(f.boundingBox, x, y) && f.boundingBox.width * 640 < 80;
    })) << found;
    for (const auto& face : faces) {
        EXPECT_FALSE(face.yaw) << "yaw is never estimated";
        EXPECT_GT(face.confidence, 0.0f);
        EXPECT_LE(face.confidence, 1.0f);
    }
    const auto qualities = AIFeatures::FaceAnalyzer().detectFaceQuality(viewOf(*frame));
    EXPECT_EQ(qualities.size(), faces.size());
    EXPECT_TRUE(std::is_sorted(qualities.begin(), qualities.end(),
                               [](const auto& a, const auto& b) { return a.quality > b.quality; }));

    TestSupport::runFfmpeg(
        {"-f", "lavfi", "-i", "color=c=0x305070:s=640x360:d=1", "-frames:v", "1", (folder / "empty.png").string()});
    const auto empty = Platform::Vision::readImageFile(folder / "empty.png");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(AIFeatures::FaceAnalyzer().detectFaces(viewOf(*empty)).empty());
    EXPECT_TRUE(AIFeatures::FaceAnalyzer().detectFaceQuality(viewOf(*empty)).empty());
}

TEST(FaceAnalysis, QualitiesSortHighestFirstKeepingTies) {
    // The two faces of quality 0.4 are told apart by x, 0.1 and 0.3, and must keep that order
    // behind the 0.9, so the sort has to be stable.
    std::vector<AIFeatures::FaceQuality> faces = {
        {{0.1, 0, 0, 0}, 0.4f}, {{0.2, 0, 0, 0}, 0.9f}, {{0.3, 0, 0, 0}, 0.4f}};
    AIFeatures::FaceAnalyzer::sortByQuality(faces);
    EXPECT_EQ(faces[0].boundingBox.x, 0.2);
    EXPECT_EQ(faces[1].boundingBox.x, 0.1);
    EXPECT_EQ(faces[2].boundingBox.x, 0.3);
}

double intersectionOverUnion(const NormalizedRect& a, const NormalizedRect& b) {
    // Clamping at 0 matters for boxes apart in both directions: two negative sides would multiply
    // to a positive overlap. Two unit squares shifted by half a side give 0.5 / (1 + 1 - 0.5), a
    // third.
    const double w = std::max(0.0, std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x));
    const double h = std::max(0.0, std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y));
    const double overlap = w * h;
    return overlap / (a.width * a.height + b.width * b.height - overlap);
}

// The square of the moving-square footage in frame n, normalised with the origin at the lower left.
NormalizedRect squareAt(int n) {
    // The footage runs at 30000/1001 frames a second, and positions are rounded down to even
    // pixels. Frame 30 is at 1.001 s, where 40 + 45 * t = 85.045 becomes 84.
    const double t = n * 1001.0 / 30000.0;
    const double x = 2 * std::floor((40 + 45 * t) / 2), y = 2 * std::floor((130 + 90 * std::sin(0.9 * t)) / 2);
    // y counts down to the square's top edge, so y + 96 is its lower edge, which becomes the box's
    // origin once flipped. For frame 0 that is 1 - 226 / 360 = 0.372.
    return {x / 640, 1.0 - (y + 96) / 360, 96.0 / 640, 96.0 / 360};
}

// The frames of a movie as RGBA pictures, one after another.
class Frames {
public:
    explicit Frames(const std::filesystem::path& path) : decoder_(path, options()) {}
    std::optional<Platform::Media::VideoFrame> next() { return decoder_.nextFrame(); }
    static FrameView view(const Platform::Media::VideoFrame& frame) {
        // RGBA keeps the whole picture in plane 0. The decoder's stride is passed on, since rows
        // may be longer than four bytes a pixel. The frame must outlive the view.
        return {frame.plane(0).data, frame.width(), frame.height(), frame.plane(0).stride};
    }

private:
    static Platform::Media::VideoDecoderOptions options() {
        Platform::Media::VideoDecoderOptions o;
        o.outputFormat = Platform::Media::PixelFormat::rgba8;
        return o;
    }
    Platform::Media::VideoDecoder decoder_;
};

TEST(ObjectTracking, FollowsAMovingSquareAndDropsItWhenHidden) {
    TestSupport::TempDir folder;
    TestSupport::MovingSquareOptions square;
    square.seconds = 4;
    const auto movie = TestSupport::makeMovingSquareVideo(folder / "square.mp4", square);
    // The same footage with the whole picture covered from 2 s on.
    TestSupport::runFfmpeg({"-i", movie.string(), "-vf",
                            "drawbox=x=0:y=0:w=iw:h=ih:color=gray:t=fill:enable='gte(t,2)'", "-c:v", "libx264",
                            (folder / "hidden.mp4").string()});

    for (const bool accurate : {true, false}) {
        AIFeatures::ObjectTracker tracker(accurate, 0.5f);
        Frames frames(movie);
        auto first = frames.next();
        ASSERT_TRUE(first);
        EXPECT_FALSE(tracker.trackNextFrame(Frames::view(*first))) << "not started";
        EXPECT_FALSE(tracker.isTracking());
        tracker.startTracking(squareAt(0));
        int n = 0;
        double worst = 1;
        // The loop begins with the frame already read, so n = 0 is the picture that squareAt(0)
        // describes. Fetching that frame anew would put each comparison one frame off.
        for (auto frame = first; frame; frame = frames.next(), ++n) {
            const auto box = tracker.trackNextFrame(Frames::view(*frame));
            ASSERT_TRUE(box) << "lost at frame " << n << (accurate ? " (accurate)" : " (fast)");
            // Keeps the poorest overlap of the run, so a single bad frame fails the check below.
            worst = std::min(worst, intersectionOverUnion(*box, squareAt(n)));
        }
        EXPECT_GT(worst, 0.7) << (accurate ? "accurate" : "fast");
    }

    AIFeatures::MultiObjectTracker multi(true, 0.5f);
    const auto id = multi.addObject(squareAt(0));
    EXPECT_TRUE(multi.trackNextFrame(FrameView{}).empty()) << "a refused frame drops every object";
    EXPECT_TRUE(multi.trackedObjectIDs().empty());
    const auto again = multi.addObject(squareAt(0));
    // Ids are not reused after an object is dropped, so an old id cannot come to mean a new
    // object.
    EXPECT_NE(again, id);
    AIFeatures::ObjectTracker single(true, 0.5f);
    single.startTracking(squareAt(0));
    Frames frames(folder / "hidden.mp4");
    // lostAt stays -1 if the square is never lost, which then fails the lower bound.
    int n = 0, lostAt = -1;
    for (auto frame = frames.next(); frame && lostAt < 0; frame = frames.next(), ++n) {
        const auto boxes = multi.trackNextFrame(Frames::view(*frame));
        const auto box = single.trackNextFrame(Frames::view(*frame));
        EXPECT_EQ(boxes.size(), box ? 1u : 0u) << n;
        if (!box) lostAt = n;
    }
    // The cover starts at 2 s, and 2 * 30000 / 1001 = 59.94, so frame 60 is the first hidden one.
    // One frame either way is allowed.
    EXPECT_GE(lostAt, 59);
    EXPECT_LE(lostAt, 61);
    EXPECT_FALSE(single.isTracking());
    EXPECT_TRUE(multi.trackedObjectIDs().empty());
}

}  // namespace
