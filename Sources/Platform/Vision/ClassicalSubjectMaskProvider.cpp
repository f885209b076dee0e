/*
 * Turns a frame into GrabCut seeds, lets GrabCut settle them and returns byte masks in the size of
 * the reduced analysis picture, not of the frame. foregroundInstances seeds from contrast to the
 * frame's edges plus detected faces, then splits the result into labelled regions; personMask
 * seeds from faces alone and returns one softened mask. Both go through markPerson and refine, and
 * share the face detector in Implementation, which is loaded on the first search. Either gives
 * nullopt for an empty frame or when no subject is found.
 */
#include "Platform/Vision/ClassicalSubjectMaskProvider.h"

#include "Platform/Vision/Internal/FrameMat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <system_error>
#include <vector>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

namespace Platform::Vision {

namespace {

// Contrast is measured in CIELAB units (plus local texture in L units): around 2 is a just noticeable
// difference, so below `backgroundContrast` a pixel passes for edge material and above
// `subjectContrast` it clearly differs from everything along the edges.
constexpr float backgroundContrast = 6.0f;
constexpr float subjectContrast = 14.0f;
// Regions smaller than this share of the picture are noise, not subjects.
constexpr double minSubjectShare = 0.004;
constexpr int edgeClusterCount = 4;
constexpr int maxEdgeSamples = 2000;

struct AnalysisPicture {
    cv::Mat rgb;       // CV_8UC3
    cv::Mat features;  // CV_32FC4: L, a, b, local texture
    cv::Size size() const { return rgb.size(); }
};

cv::Mat wrap(const FrameView& frame) { return Internal::wrapRgba(frame); }

// Shrinks but never enlarges: 1920 × 1080 with `longSide` 320 becomes 320 × 180. The floor of 1
// keeps a very thin frame from rounding to no rows or columns. The conversion to RGB fills a new
// image, so the result does not share the frame's memory.
cv::Mat resizedRgb(const FrameView& frame, int longSide) {
    const cv::Mat rgba = wrap(frame);
    const double scale = std::min(1.0, double(longSide) / double(std::max(frame.width, frame.height)));
    cv::Mat small;
    if (scale < 1.0) {
        const cv::Size size(std::max(1, int(std::lround(frame.width * scale))),
                            std::max(1, int(std::lround(frame.height * scale))));
        cv::resize(rgba, small, size, 0, 0, cv::INTER_AREA);
    } else {
        small = rgba;
    }
    cv::Mat rgb;
    cv::cvtColor(small, rgb, cv::COLOR_RGBA2RGB);
    return rgb;
}

AnalysisPicture analyse(const FrameView& frame, int longSide) {
    AnalysisPicture picture;
    picture.rgb = resizedRgb(frame, longSide);

    cv::Mat unit;
    // The float Lab conversion expects channels from 0 to 1 and then gives L from 0 to 100, the
    // scale the contrast thresholds are set in.
    picture.rgb.convertTo(unit, CV_32F, 1.0 / 255.0);
    cv::Mat lab;
    cv::cvtColor(unit, lab, cv::COLOR_RGB2Lab);
    std::vector<cv::Mat> channels;
    cv::split(lab, channels);

    // Local standard deviation of lightness: tells a textured subject from a plain backdrop of similar
    // average colour.
    cv::Mat mean, meanOfSquares;
    cv::boxFilter(channels[0], mean, CV_32F, cv::Size(5, 5), cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
    cv::boxFilter(channels[0].mul(channels[0]), meanOfSquares, CV_32F, cv::Size(5, 5), cv::Point(-1, -1), true,
                  cv::BORDER_REPLICATE);
    // The mean of the squares less the square of the mean; on flat areas rounding can push it just
    // below 0, where the square root has no value.
    cv::Mat variance = cv::max(meanOfSquares - mean.mul(mean), 0.0);
    cv::Mat texture;
    cv::sqrt(variance, texture);
    channels.push_back(texture);
    cv::merge(channels, picture.features);
    return picture;
}

// A twenty-fifth of the side, at least 2 pixels but no more than the side has: 320 gives 12, 180
// gives 7, 30 gives 2 and 1 gives 1.
int edgeBandWidth(int extent) { return std::min(extent, std::max(2, extent / 25)); }

// The distance of every pixel to the nearest colour/texture cluster of one edge band, less the band's
// own spread (so noise along the edge does not count as contrast).
cv::Mat contrastToBand(const cv::Mat& features, const cv::Rect& band) {
    // Cloned because a band cut out of a picture can have gaps between its rows, while reshaping
    // to another row count needs continuous memory. The samples are then one row per pixel, with
    // four columns.
    cv::Mat region = features(band).clone();
    cv::Mat samples = region.reshape(1, int(region.total()));
    // At 320 × 180 the top band has 320 × 7 = 2240 pixels, thinned to 2000 evenly spaced ones to
    // bound the cost of clustering.
    if (samples.rows > maxEdgeSamples) {
        cv::Mat thinned(maxEdgeSamples, samples.cols, CV_32F);
        for (int i = 0; i < maxEdgeSamples; ++i)
            samples.row(int(std::int64_t(i) * samples.rows / maxEdgeSamples)).copyTo(thinned.row(i));
        samples = thinned;
    }
    // kmeans cannot make more clusters than it has samples, which a tiny picture may run short of.
    const int clusterCount = std::min(edgeClusterCount, samples.rows);
    cv::Mat assignment, centres;
    // A fixed seed, so the same picture always gives the same clusters; the thread's generator is put back.
    const cv::RNG callersGenerator = cv::theRNG();
    cv::theRNG() = cv::RNG(0x5eed);
    cv::kmeans(samples, clusterCount, assignment,
               cv::TermCriteria(cv::TermCriteria::EPS + cv::TermCriteria::COUNT, 10, 0.5), 1, cv::KMEANS_PP_CENTERS,
               centres);
    cv::theRNG() = callersGenerator;

    const auto nearest = [&](const float* f) {
        float best = std::numeric_limits<float>::max();
        for (int k = 0; k < centres.rows; ++k) {
            const float* c = centres.ptr<float>(k);
            float d = 0;
            for (int i = 0; i < 4; ++i) d += (f[i] - c[i]) * (f[i] - c[i]);
            best = std::min(best, d);
        }
        return std::sqrt(best);
    };

    std::vector<float> spread(std::size_t(samples.rows));
    for (int i = 0; i < samples.rows; ++i) spread[std::size_t(i)] = nearest(samples.ptr<float>(i));
    // The 90th percentile: of 2000 samples, the one that sorting would put at index 1800. The
    // largest tenth is passed over, so a few odd pixels in the band do not raise the floor.
    const auto ninetieth = spread.begin() + std::ptrdiff_t(spread.size() * 9 / 10);
    std::nth_element(spread.begin(), ninetieth, spread.end());
    const float noiseFloor = *ninetieth;

    // With a noise floor of 3, a pixel 20 away from its nearest cluster gets contrast 17, and one
    // within 3 gets 0.
    cv::Mat contrast(features.size(), CV_32F);
    for (int y = 0; y < features.rows; ++y) {
        const auto* f = features.ptr<cv::Vec4f>(y);
        auto* out = contrast.ptr<float>(y);
        for (int x = 0; x < features.cols; ++x) out[x] = std::max(0.0f, nearest(f[x].val) - noiseFloor);
    }
    return contrast;
}

// Contrast to the frame's edges: per pixel the second lowest of the four edge contrasts.
cv::Mat edgeContrast(const cv::Mat& features) {
    const int w = features.cols, h = features.rows;
    const int bx = edgeBandWidth(w), by = edgeBandWidth(h);
    const std::array<cv::Rect, 4> bands{cv::Rect(0, 0, w, by), cv::Rect(0, h - by, w, by), cv::Rect(0, 0, bx, h),
                                        cv::Rect(w - bx, 0, bx, h)};
    std::array<cv::Mat, 4> perBand;
    for (std::size_t i = 0; i < bands.size(); ++i) perBand[i] = contrastToBand(features, bands[i]);

    cv::Mat combined(features.size(), CV_32F);
    for (int y = 0; y < h; ++y) {
        std::array<const float*, 4> rows{};
        for (std::size_t i = 0; i < 4; ++i) rows[i] = perBand[i].ptr<float>(y);
        auto* out = combined.ptr<float>(y);
        for (int x = 0; x < w; ++x) {
            std::array<float, 4> values{rows[0][x], rows[1][x], rows[2][x], rows[3][x]};
            // Contrasts of 22, 1, 20 and 25 give 20: resembling one edge does not count against a
            // pixel, resembling two does. Only index 1 is read, so a full sort is not needed.
            std::nth_element(values.begin(), values.begin() + 1, values.end());
            out[x] = values[1];
        }
    }
    return combined;
}

// 255 in the same bands that edgeContrast samples, 0 inside them: 320 × 180 leaves an inner 296 ×
// 166. A picture too small to have an inside is all edge.
cv::Mat edgeBandMask(cv::Size size) {
    cv::Mat band(size, CV_8UC1, cv::Scalar(255));
    const int bx = edgeBandWidth(size.width), by = edgeBandWidth(size.height);
    if (size.width > 2 * bx && size.height > 2 * by)
        band(cv::Rect(bx, by, size.width - 2 * bx, size.height - 2 * by)).setTo(0);
    return band;
}

// Marks a head and the shoulders and body below it: the face itself surely subject, its surroundings
// probably. Body regions override the edge's "surely background", since people are often cut off there.
void markPerson(cv::Mat& seeds, const cv::Rect2d& face) {
    const cv::Rect bounds(0, 0, seeds.cols, seeds.rows);
    // A 40 × 40 face at (100, 50) gives a head of 52 × 64 from (94, 32) and a body from (64, 84)
    // downwards. Both are cut to the picture, since taking a Mat region past its edges throws; the
    // body's height of `seeds.rows` just makes it reach the lower edge.
    const cv::Rect head = cv::Rect(int(face.x - 0.15 * face.width), int(face.y - 0.45 * face.height),
                                   int(face.width * 1.3), int(face.height * 1.6)) &
                          bounds;
    const cv::Rect body =
        cv::Rect(int(face.x - 0.9 * face.width), int(face.y + 0.85 * face.height), int(face.width * 2.8), seeds.rows) &
        bounds;
    seeds(head).setTo(cv::GC_PR_FGD);
    seeds(body).setTo(cv::GC_PR_FGD);
    // Drawn last, so that the head and body rectangles do not overwrite this face's sure core.
    const cv::Point centre(int(face.x + face.width / 2), int(face.y + face.height / 2));
    cv::ellipse(seeds, centre, cv::Size(int(face.width * 0.35), int(face.height * 0.45)), 0, 0, 360,
                cv::Scalar(cv::GC_FGD), cv::FILLED);
}

bool isSubjectSeed(std::uint8_t seed) { return seed == cv::GC_FGD || seed == cv::GC_PR_FGD; }

// GrabCut from the seeds; the seeds themselves when GrabCut cannot run (no background or no subject
// samples). Returns 255 for subject, 0 for background.
cv::Mat refine(const cv::Mat& rgb, cv::Mat seeds, int iterations) {
    int subject = 0, background = 0;
    for (auto it = seeds.begin<std::uint8_t>(); it != seeds.end<std::uint8_t>(); ++it)
        (isSubjectSeed(*it) ? subject : background) += 1;
    if (subject > 0 && background > 0 && iterations > 0) {
        try {
            cv::Mat backgroundModel, subjectModel;
            // `seeds` shares its pixels with the caller's Mat, so GrabCut's labels replace the
            // caller's seeds too; whatever needs the original seeds must read them before refine
            // is called.
            cv::grabCut(rgb, seeds, cv::Rect(), backgroundModel, subjectModel, iterations, cv::GC_INIT_WITH_MASK);
        } catch (const cv::Exception&) {
            // Degenerate colour models: keep the seeds as they are.
        }
    }
    cv::Mat binary(seeds.size(), CV_8UC1);
    for (int y = 0; y < seeds.rows; ++y) {
        const auto* in = seeds.ptr<std::uint8_t>(y);
        auto* out = binary.ptr<std::uint8_t>(y);
        for (int x = 0; x < seeds.cols; ++x) out[x] = isSubjectSeed(in[x]) ? 255 : 0;
    }
    // Opening comes first to drop specks, then closing bridges small gaps. The other way round,
    // closing could tie specks to the subject before they are removed.
    cv::morphologyEx(binary, binary, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)));
    cv::morphologyEx(binary, binary, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5)));
    return binary;
}

// Connected regions large enough to matter, largest first, each filled (holes included) with its label.
ForegroundInstances labelInstances(const cv::Mat& binary, int maxInstances) {
    cv::Mat components, stats, centroids;
    const int count = cv::connectedComponentsWithStats(binary, components, stats, centroids, 8, CV_32S);
    // At 320 × 180 the share comes to 230.4, so a region needs 231 pixels; in pictures below 3000
    // pixels the floor of 12 takes over.
    const double minArea = std::max(12.0, minSubjectShare * double(binary.total()));
    std::vector<int> kept;
    for (int i = 1; i < count; ++i)
        if (stats.at<int>(i, cv::CC_STAT_AREA) >= minArea) kept.push_back(i);
    // Labels follow this order, so label 1 is the largest region; equal areas keep the order of
    // their component numbers, which start at 1 because 0 is the background.
    std::stable_sort(kept.begin(), kept.end(), [&](int a, int b) {
        return stats.at<int>(a, cv::CC_STAT_AREA) > stats.at<int>(b, cv::CC_STAT_AREA);
    });
    if (int(kept.size()) > maxInstances) kept.resize(std::size_t(std::max(0, maxInstances)));

    ForegroundInstances result;
    result.labels = Mask(binary.cols, binary.rows);
    // A view of the mask's own bytes, which must lie row after row without padding; drawing into
    // it fills the result directly.
    cv::Mat labels(binary.rows, binary.cols, CV_8UC1, result.labels.bytes.data());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const auto label = std::uint8_t(i + 1);
        cv::Mat region = components == kept[i];
        std::vector<std::vector<cv::Point>> outlines;
        // Only outer outlines are taken, so filling them closes the holes. A smaller region lying
        // in a larger one's hole is drawn later and so keeps its own label.
        cv::findContours(region, outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
        cv::drawContours(labels, outlines, -1, cv::Scalar(label), cv::FILLED);
        result.instances.push_back(label);
    }
    return result;
}

}  // namespace

struct ClassicalSubjectMaskProvider::Implementation {
    ClassicalSubjectMaskOptions options;
    cv::CascadeClassifier faceDetector;
    bool triedLoading = false;

    // Faces in the coordinates of a picture of `analysisSize`.
    std::vector<cv::Rect2d> faces(const FrameView& frame, cv::Size analysisSize) {
        if (!triedLoading) {
            // Set before the attempt, so that a missing or unreadable cascade is not looked for
            // again with each frame.
            triedLoading = true;
            const auto cascade = options.cascadeFolder / "haarcascade_frontalface_default.xml";
            std::error_code error;
            if (std::filesystem::is_regular_file(cascade, error)) {
                try {
                    faceDetector.load(cascade.string());
                } catch (const cv::Exception&) {
                    // An unreadable cascade: faces are not used.
                }
            }
        }
        if (faceDetector.empty()) return {};

        const cv::Mat rgb = resizedRgb(frame, options.faceSearchLongSide);
        cv::Mat grey;
        cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
        cv::equalizeHist(grey, grey);
        std::vector<cv::Rect> found;
        // A twelfth of the shorter side, but at least 16 pixels: a 400 × 225 picture is searched
        // for faces from 18 × 18 up.
        const int minSide = std::max(16, std::min(grey.cols, grey.rows) / 12);
        faceDetector.detectMultiScale(grey, found, 1.2, 5, 0, cv::Size(minSide, minSide));

        // Each axis has its own factor, since rounding can make the two pictures' proportions
        // differ slightly. From 400 × 225 to 320 × 180 both are 0.8.
        const double sx = double(analysisSize.width) / grey.cols, sy = double(analysisSize.height) / grey.rows;
        std::vector<cv::Rect2d> scaled;
        for (const auto& r : found) scaled.emplace_back(r.x * sx, r.y * sy, r.width * sx, r.height * sy);
        return scaled;
    }
};

ClassicalSubjectMaskProvider::ClassicalSubjectMaskProvider(ClassicalSubjectMaskOptions options)
    : implementation_(std::make_unique<Implementation>()) {
    implementation_->options = std::move(options);
}

// Defined here because destroying the unique_ptr needs Implementation to be complete.
ClassicalSubjectMaskProvider::~ClassicalSubjectMaskProvider() = default;

std::optional<ForegroundInstances> ClassicalSubjectMaskProvider::foregroundInstances(const FrameView& frame) {
    if (frame.isEmpty()) return std::nullopt;
    const auto& options = implementation_->options;
    const AnalysisPicture picture = analyse(frame, options.analysisLongSide);
    const cv::Mat contrast = edgeContrast(picture.features);

    // Later writes win: contrast above 14 becomes probable subject, edge pixels below 6 sure
    // background, and faces come last so that a body cut off at the edge is not held to be
    // background. The rest, such as a contrast of 10, stays probable background, which GrabCut may
    // still change.
    cv::Mat seeds(picture.size(), CV_8UC1, cv::Scalar(cv::GC_PR_BGD));
    seeds.setTo(cv::GC_PR_FGD, contrast > subjectContrast);
    seeds.setTo(cv::GC_BGD, edgeBandMask(picture.size()) & (contrast < backgroundContrast));
    for (const auto& face : implementation_->faces(frame, picture.size())) markPerson(seeds, face);

    // Counted before GrabCut: at 320 × 180, fewer than 231 subject seeds end the call without the
    // cost of the cut.
    const double seeded = double(cv::countNonZero(seeds == cv::GC_PR_FGD) + cv::countNonZero(seeds == cv::GC_FGD));
    if (seeded < minSubjectShare * double(seeds.total())) return std::nullopt;

    const cv::Mat binary = refine(picture.rgb, seeds, options.grabCutIterations);
    auto instances = labelInstances(binary, options.maxInstances);
    // GrabCut, the cleaning or the size limit can still leave no region, even with enough seeds.
    if (instances.instances.empty()) return std::nullopt;
    return instances;
}

std::optional<Mask> ClassicalSubjectMaskProvider::personMask(const FrameView& frame) {
    if (frame.isEmpty()) return std::nullopt;
    const auto& options = implementation_->options;
    const cv::Mat rgb = resizedRgb(frame, options.analysisLongSide);
    const auto faces = implementation_->faces(frame, rgb.size());
    if (faces.empty()) return std::nullopt;

    cv::Mat seeds(rgb.size(), CV_8UC1, cv::Scalar(cv::GC_PR_BGD));
    // Without contrast to go by, the whole edge band is sure background until markPerson overrides
    // it where a person reaches the edge.
    seeds.setTo(cv::GC_BGD, edgeBandMask(rgb.size()));
    for (const auto& face : faces) markPerson(seeds, face);
    const cv::Mat binary = refine(rgb, seeds, options.grabCutIterations);

    Mask mask(binary.cols, binary.rows);
    cv::Mat view(binary.rows, binary.cols, CV_8UC1, mask.bytes.data());
    // `view` already has the output's size and type, so the blur writes into the mask's bytes
    // instead of allocating. It leaves values between 0 and 255 along the outline.
    cv::GaussianBlur(binary, view, cv::Size(3, 3), 0.8, 0.8, cv::BORDER_REPLICATE);
    return mask;
}

}  // namespace Platform::Vision
