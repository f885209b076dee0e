// SubRip interoperability with FFmpeg: files our writer produces are read by libavformat's SubRip
// demuxer to the same times and texts, and the .srt the ffmpeg command line makes from an ASS file is
// read by us to the same cues. (Only this test links FFmpeg; the timeline model does not use it.)

#include "Support/Subprocess.h"
#include "Support/TempDir.h"
#include "SubRipTestSupport.h"
#include "TimelineKit/SRTManager.h"
#include "TimelineKit/SubRipTimecode.h"

#include <gtest/gtest.h>

#include <random>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace TimelineKit;
using TimelineKit::Testing::Timed;
using TimelineKit::Testing::timed;

namespace {

/// Words of letters, digits, punctuation and some non-ASCII text; a line never starts with a digit, so
/// no text line can pass for a cue number.
std::string randomLine(std::mt19937_64& random) {
    static const std::vector<std::string> words{"Hello",
                                                "world",
                                                "caf\u00e9",
                                                "\u65e5\u672c\u8a9e",
                                                "na\u00efve",
                                                "it's",
                                                "42",
                                                "(music)",
                                                "<i>yes</i>",
                                                "\u2014",
                                                "x=1,",
                                                "Stra\u00dfe",
                                                "?!",
                                                "end.",
                                                "\u00bfqu\u00e9?",
                                                "ok"};
    std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
    std::string line = "A";
    const int count = std::uniform_int_distribution<int>(1, 8)(random);
    for (int i = 0; i < count; ++i) line += " " + words[pick(random)];
    return line;
}

std::string randomText(std::mt19937_64& random) {
    std::string text = randomLine(random);
    const int extra = std::uniform_int_distribution<int>(0, 2)(random);
    for (int i = 0; i < extra; ++i) text += "\n" + randomLine(random);
    return text;
}

/// `count` cues with distinct starts that are multiples of `step` milliseconds, in random order.
std::vector<Timed> randomCues(std::mt19937_64& random, int count, std::int64_t step) {
    std::vector<Timed> cues;
    std::int64_t start = 0;
    for (int i = 0; i < count; ++i) {
        start += step * std::uniform_int_distribution<std::int64_t>(1, 5'000)(random);
        const std::int64_t length = step * std::uniform_int_distribution<std::int64_t>(1, 1'000)(random);
        cues.push_back({start, start + length, randomText(random)});
    }
    return cues;
}

std::vector<SubtitleCue> subtitleCues(const std::vector<Timed>& cues) {
    std::vector<SubtitleCue> result;
    for (const auto& c : cues)
        result.emplace_back(Uuid::random(), c.text, Rational(c.start, 1000), Rational(c.end, 1000),
                            SubtitleStyle::defaultStyle());
    return result;
}

/// The events of a SubRip file as libavformat's demuxer reads them, in milliseconds.
std::vector<Timed> demuxSubRip(const std::filesystem::path& path) {
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), av_find_input_format("srt"), nullptr) < 0) {
        ADD_FAILURE() << "libavformat cannot open " << path;
        return {};
    }
    const AVRational milliseconds{1, 1000};
    std::vector<Timed> events;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(context, packet) >= 0) {
        const AVRational base = context->streams[packet->stream_index]->time_base;
        const std::int64_t start = av_rescale_q(packet->pts, base, milliseconds);
        const std::int64_t length = av_rescale_q(packet->duration, base, milliseconds);
        std::string text(reinterpret_cast<const char*>(packet->data), static_cast<std::size_t>(packet->size));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '\0')) text.pop_back();
        events.push_back({start, start + length, text});
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&context);
    return events;
}

std::string assTime(std::int64_t ms) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld.%02lld", static_cast<long long>(ms / 3'600'000),
                  static_cast<long long>(ms / 60'000 % 60), static_cast<long long>(ms / 1'000 % 60),
                  static_cast<long long>(ms % 1'000 / 10));
    return buffer;
}

/// An ASS script of the cues (times must be whole centiseconds).
std::string assScript(const std::vector<Timed>& cues) {
    std::string script =
        "[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\n\n"
        "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
        "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
        "MarginL, MarginR, MarginV, Encoding\n"
        "Style: Default,Arial,16,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,1\n\n"
        "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
    for (const auto& c : cues) {
        std::string text = c.text;
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
            text.replace(at, 1, "\\N");
        script += "Dialogue: 0," + assTime(c.start) + "," + assTime(c.end) + ",Default,,0,0,0,," + text + "\n";
    }
    return script;
}

/// Equal lists, or a failure naming the first difference (the lists are long).
::testing::AssertionResult sameCues(const std::vector<Timed>& actual, const std::vector<Timed>& expected) {
    for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i)
        if (!(actual[i] == expected[i]))
            return ::testing::AssertionFailure() << "cue " << i << ": " << actual[i] << ", expected " << expected[i];
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " cues, expected " << expected.size();
    return ::testing::AssertionSuccess();
}

TEST(SRTInterop, LibavformatReadsWhatWeWriteToTheSameTimesAndTexts) {
    std::mt19937_64 random(20261214);
    auto cues = randomCues(random, 1'000, 1);
    TestSupport::TempDir dir;
    const auto path = dir / "random.srt";
    auto shuffled = cues;
    std::shuffle(shuffled.begin(), shuffled.end(), random);  // the writer sorts by start
    SRTManager().exportSRT(subtitleCues(shuffled), path);
    EXPECT_TRUE(sameCues(demuxSubRip(path), cues));
    EXPECT_TRUE(sameCues(timed(SRTManager().importSRT(path)), cues));
}

TEST(SRTInterop, WeReadTheSubRipThatFfmpegMakesFromAnAssScript) {
    std::mt19937_64 random(7);
    const auto cues = randomCues(random, 300, 10);
    TestSupport::TempDir dir;
    TestSupport::writeFile(dir / "cues.ass", assScript(cues));
    const auto converted = TestSupport::runProcess({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i",
                                                    (dir / "cues.ass").string(), (dir / "cues.srt").string()});
    ASSERT_EQ(converted.exitCode, 0) << converted.output;
    EXPECT_TRUE(sameCues(timed(SRTManager().importSRT(dir / "cues.srt")), cues));
}

}  // namespace
