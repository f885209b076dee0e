/*
 * Passes decoded pictures either straight to a queue of finished ones or through a libavfilter
 * graph that ends in the same queue. Pushing settles the picture's field order, makes a graph when
 * the current one does not fit, feeds it and collects what comes out. The properties of each
 * picture in the graph wait in a second queue, oldest first, and are put back on the outputs in
 * that order. A graph is drained before it is replaced, which keeps pictures in presentation
 * order.
 */
#include "Platform/Media/Internal/PictureFilter.h"

#include <string>

#include "Platform/Core/Log.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace Platform::Media::Internal {
namespace {

// Codecs whose pictures carry their own field structure: a picture they do not flag as interlaced is
// progressive, whatever the container says.
bool codecSaysFieldStructure(AVCodecID codec) {
    switch (codec) {
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_HEVC:
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_MPEG2VIDEO:
    case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_VC1:
    case AV_CODEC_ID_WMV3:
    case AV_CODEC_ID_PRORES:
    case AV_CODEC_ID_DVVIDEO:
    case AV_CODEC_ID_DNXHD:
    case AV_CODEC_ID_MJPEG:
        return true;
    default:
        return false;
    }
}

// The container's field order as (interlaced, top field shown first); the two letters name the field coded
// first and the field shown first.
std::pair<bool, bool> fieldsOf(AVFieldOrder order) {
    switch (order) {
    case AV_FIELD_TT:
    case AV_FIELD_BT:
        return {true, true};
    case AV_FIELD_BB:
    case AV_FIELD_TB:
        return {true, false};
    // Progressive and unknown orders both count as not interlaced.
    default:
        return {false, false};
    }
}

// An empty result means no turn, which is also what an angle other than these three gives.
std::string rotationFilters(int rotation) {
    switch (rotation) {
    case 90:
        return "transpose=dir=clock";
    case 180:
        return "hflip,vflip";
    case 270:
        return "transpose=dir=cclock";
    default:
        return {};
    }
}

}  // namespace

// The graph owns its source and sink contexts, so those pointers are valid only while it lives.
// The size, format and deinterlaces fields record what it was built for, and fits compares them
// with the next picture.
struct PictureFilter::Graph {
    struct Deleter {
        void operator()(AVFilterGraph* graph) const noexcept { avfilter_graph_free(&graph); }
    };
    std::unique_ptr<AVFilterGraph, Deleter> graph;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    int width = 0;
    int height = 0;
    int format = AV_PIX_FMT_NONE;
    bool deinterlaces = false;
};

PictureFilter::PictureFilter(const AVStream& stream, int clockwiseRotation, int threadCount)
    : rotation_(clockwiseRotation),
      threadCount_(threadCount),
      timeBase_(stream.time_base),
      containerOrder_(stream.codecpar->field_order),
      codecSaysFields_(codecSaysFieldStructure(stream.codecpar->codec_id)) {
    // When the codec does not say and the container declares fields, the first graph already
    // deinterlaces.
    seenInterlaced_ = !codecSaysFields_ && fieldsOf(containerOrder_).first;
}

PictureFilter::~PictureFilter() = default;

void PictureFilter::markFieldOrder(AVFrame& picture) {
    // The container's order fills in only for codecs that carry no field structure, and it does
    // not override a picture already flagged as interlaced.
    if (!picture.interlaced_frame && !codecSaysFields_) {
        const auto [interlaced, topFirst] = fieldsOf(containerOrder_);
        picture.interlaced_frame = interlaced ? 1 : 0;
        picture.top_field_first = topFirst ? 1 : 0;
    }
    if (picture.interlaced_frame) seenInterlaced_ = true;
}

// Comparing deinterlaces makes a graph that only rotates unfit as soon as the first interlaced
// picture is seen.
bool PictureFilter::fits(const AVFrame& picture) const {
    return graph_ && graph_->width == picture.width && graph_->height == picture.height &&
           graph_->format == picture.format && graph_->deinterlaces == seenInterlaced_;
}

void PictureFilter::push(FrameHandle picture) {
    markFieldOrder(*picture);
    // The direct path requires that no graph exists, since pictures still inside one have to come
    // out before this one.
    if (!graph_ && ((!seenInterlaced_ && rotation_ == 0) || graphFailed_)) {
        ready_.push_back(std::move(picture));
        return;
    }
    if (!fits(*picture)) {
        closeGraph();  // a new shape or a first interlaced picture: what the old graph holds comes out first
        build(*picture);
        if (!graph_) {
            ready_.push_back(std::move(picture));
            return;
        }
    }
    // Queued before the picture enters the graph, because collect matches each output with the
    // oldest entry.
    inGraph_.push_back({picture->pts, picture->pkt_duration, picture->key_frame, picture->colorspace,
                        picture->color_range, picture->color_primaries, picture->color_trc});
    // With KEEP_REF the graph takes its own reference, so the picture is still ours to pass on if
    // the call fails.
    if (av_buffersrc_add_frame_flags(graph_->source, picture.get(), AV_BUFFERSRC_FLAG_KEEP_REF) < 0) {
        // Nothing is lost: the picture goes on as decoded, after those the graph still holds.
        inGraph_.pop_back();
        closeGraph();
        // Not cleared by reset either, so later pictures take the direct path for the life of this
        // filter.
        graphFailed_ = true;
        ready_.push_back(std::move(picture));
        return;
    }
    collect();
}

FrameHandle PictureFilter::take() {
    if (ready_.empty()) return nullptr;
    FrameHandle next = std::move(ready_.front());
    ready_.pop_front();
    return next;
}

bool PictureFilter::finish() {
    if (!graph_) return false;
    // A drained graph accepts no more input, so it is dropped, and a later push builds a new one
    // if needed.
    closeGraph();
    return true;
}

void PictureFilter::reset() {
    // Dropped without draining, unlike closeGraph: pictures from before a seek must not come out
    // after it.
    graph_.reset();
    inGraph_.clear();
    ready_.clear();
}

void PictureFilter::build(const AVFrame& picture) {
    if (graphFailed_) return;
    // send_frame gives one output per picture rather than one per field, parity=auto follows the
    // field order set by markFieldOrder, and deint=interlaced leaves unflagged pictures alone.
    // With a rotation of 90, ",transpose=dir=clock" is appended.
    std::string filters = seenInterlaced_ ? "bwdif=mode=send_frame:parity=auto:deint=interlaced" : "";
    if (const std::string turn = rotationFilters(rotation_); !turn.empty())
        filters += (filters.empty() ? "" : ",") + turn;
    if (filters.empty()) return;

    auto made = std::make_unique<Graph>();
    made->graph.reset(avfilter_graph_alloc());
    if (!made->graph) throw std::bad_alloc();
    made->graph->nb_threads = threadCount_;
    // An unset aspect ratio has a numerator of 0 and is passed on as square pixels.
    const AVRational aspect = picture.sample_aspect_ratio.num > 0 ? picture.sample_aspect_ratio : AVRational{1, 1};
    // A 1920x1080 picture of format 0 with time base 1/25 and square pixels gives
    // "video_size=1920x1080:pix_fmt=0:time_base=1/25:pixel_aspect=1/1".
    const std::string sourceArguments = "video_size=" + std::to_string(picture.width) + "x" +
                                        std::to_string(picture.height) + ":pix_fmt=" + std::to_string(picture.format) +
                                        ":time_base=" + std::to_string(timeBase_.num) + "/" +
                                        std::to_string(timeBase_.den) + ":pixel_aspect=" + std::to_string(aspect.num) +
                                        "/" + std::to_string(aspect.den);
    // The names are seen from outside the parsed chain: outputs is the source's open end, which
    // feeds the chain, and inputs is the sink's, which receives from it.
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    bool built = outputs && inputs &&
                 avfilter_graph_create_filter(&made->source, avfilter_get_by_name("buffer"), "in",
                                              sourceArguments.c_str(), nullptr, made->graph.get()) >= 0 &&
                 avfilter_graph_create_filter(&made->sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                              made->graph.get()) >= 0;
    if (built) {
        outputs->name = av_strdup("in");
        outputs->filter_ctx = made->source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = made->sink;
        built = outputs->name && inputs->name &&
                avfilter_graph_parse_ptr(made->graph.get(), filters.c_str(), &inputs, &outputs, nullptr) >= 0 &&
                avfilter_graph_config(made->graph.get(), nullptr) >= 0;
    }
    // The parser updates both lists, so whatever is left of them is freed here on success and
    // failure alike.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (!built) {
        graphFailed_ = true;
        Core::Log::line("[Media] ", "Pictures of " + std::to_string(picture.width) + "x" +
                                        std::to_string(picture.height) + " are shown as decoded: \"" + filters +
                                        "\" cannot take them");
        return;
    }
    made->width = picture.width;
    made->height = picture.height;
    made->format = picture.format;
    made->deinterlaces = seenInterlaced_;
    graph_ = std::move(made);
}

void PictureFilter::collect() {
    while (true) {
        FrameHandle shown = allocateFrame();
        // Needing more input and having reached the end are both negative results, and both end
        // the loop.
        if (av_buffersink_get_frame(graph_->sink, shown.get()) < 0) return;
        if (inGraph_.empty()) continue;  // never: one picture comes out for each that went in
        const Kept& kept = inGraph_.front();
        // Filters may change timestamps or their time base, so the decoded picture's own values
        // are written back.
        shown->pts = kept.pts;
        shown->best_effort_timestamp = kept.pts;
        shown->pkt_duration = kept.duration;
        shown->key_frame = kept.keyFrame;
        shown->colorspace = kept.colorspace;
        shown->color_range = kept.range;
        shown->color_primaries = kept.primaries;
        shown->color_trc = kept.transfer;
        shown->interlaced_frame = 0;
        inGraph_.pop_front();
        ready_.push_back(std::move(shown));
    }
}

void PictureFilter::closeGraph() {
    if (!graph_) return;
    // A null frame marks the end of the stream and makes the deinterlacer release the picture it
    // was holding back.
    if (av_buffersrc_add_frame(graph_->source, nullptr) >= 0) collect();
    graph_.reset();
    inGraph_.clear();
}

}  // namespace Platform::Media::Internal
