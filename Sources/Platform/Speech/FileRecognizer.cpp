/*
 * Media audio is pulled buffer by buffer, turned into 16-bit samples and pushed through one
 * pocketsphinx decoder, which `recognize` creates and owns for the length of the call.
 * `Utterances` borrows that decoder and cuts the stream at pauses. Words reach the result list
 * only when an utterance finishes, so the order has to be start, feed, finish, with a restart
 * after every pause. A running count of samples fed ties the utterances together: it gives each
 * one its start, which shifts the decoder's frame numbers to media time.
 */
#include "Platform/Speech/FileRecognizer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <pocketsphinx.h>

#include "Platform/Media/AudioReader.h"
#include "Platform/Media/MediaTimeArithmetic.h"
#include "Platform/Media/SampleConversion.h"

namespace Platform::Speech {

namespace fs = std::filesystem;

namespace {

// Used both to set up the reader and to turn sample counts into seconds, so the two can't
// disagree.
constexpr int sampleRate = 16000;
constexpr int framesPerSecond = 100;  // the recogniser's feature frame rate

struct DecoderDeleter {
    void operator()(ps_decoder_t* decoder) const { ps_free(decoder); }
};
using DecoderHandle = std::unique_ptr<ps_decoder_t, DecoderDeleter>;

// An empty `grammar` selects the language model, any other path the JSGF file. The strings are
// named locals because `cmd_ln_init` receives bare pointers that must stay valid during the call.
DecoderHandle makeDecoder(const fs::path& model, const fs::path& grammar) {
    const std::string acoustic = (model / "en-us").string();
    const std::string dictionary = (model / "cmudict-en-us.dict").string();
    const std::string language = (model / "en-us.lm.bin").string();
    const std::string grammarPath = grammar.string();
    // Silence frames are kept, so frame numbers count the audio's own time.
    cmd_ln_t* config =
        cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.c_str(), "-dict", dictionary.c_str(),
                    grammar.empty() ? "-lm" : "-jsgf", grammar.empty() ? language.c_str() : grammarPath.c_str(),
                    "-remove_silence", "no", "-logfn", "/dev/null", nullptr);
    if (!config) throw SpeechError("The speech recogniser's settings were refused.");
    // The decoder keeps its own reference to the settings, so ours is dropped right away, before
    // the null check, and is released on failure too.
    DecoderHandle decoder(ps_init(config));
    cmd_ln_free_r(config);
    if (!decoder)
        throw SpeechError(grammar.empty() ? "The speech model could not be loaded."
                                          : "The speech grammar " + grammarPath + " could not be loaded.");
    return decoder;
}

class Utterances {
public:
    explicit Utterances(ps_decoder_t* decoder) : decoder_(decoder) {}

    // Clearing `inSpeech_` lets an utterance open with silence of any length without being ended
    // by it.
    void start(std::int64_t atSample) {
        if (ps_start_utt(decoder_) < 0) throw SpeechError("The speech recogniser could not start.");
        startSample_ = atSample;
        inSpeech_ = false;
    }

    /// Feeds samples; ends the utterance after speech followed by a pause and starts the next.
    void feed(const std::vector<std::int16_t>& samples, std::int64_t endSample, std::vector<RecognizedWord>& words) {
        // The two FALSE flags ask for the search to run now and say that this is only part of an
        // utterance.
        if (ps_process_raw(decoder_, samples.data(), samples.size(), FALSE, FALSE) < 0)
            throw SpeechError("The speech recogniser failed.");
        const bool speaking = ps_get_in_speech(decoder_) != 0;
        if (speaking) inSpeech_ = true;
        if (!speaking && inSpeech_) {
            finish(words);
            // The whole chunk has already gone into the finished utterance, so the next one begins
            // at the chunk's end.
            start(endSample);
        }
    }

    void finish(std::vector<RecognizedWord>& words) {
        if (ps_end_utt(decoder_) < 0) throw SpeechError("The speech recogniser failed.");
        logmath_t* logmath = ps_get_logmath(decoder_);
        // With `startSample_` at 48000 the offset is 3 s; a word on frames 20 to 49 then starts at
        // 3.2 s and lasts 0.3 s, the last frame being inclusive.
        const double offset = static_cast<double>(startSample_) / sampleRate;
        for (ps_seg_t* segment = ps_seg_iter(decoder_); segment; segment = ps_seg_next(segment)) {
            std::string text = FileRecognizer::displayWord(ps_seg_word(segment));
            if (text.empty()) continue;
            int first = 0, last = 0;
            ps_seg_frames(segment, &first, &last);
            std::int32_t acoustic = 0, language = 0, backoff = 0;
            // The segment's probability is a logarithm in the decoder's own base, hence the
            // conversion through its `logmath`.
            const double probability = logmath_exp(logmath, ps_seg_prob(segment, &acoustic, &language, &backoff));
            words.push_back({std::move(text), offset + static_cast<double>(first) / framesPerSecond,
                             static_cast<double>(last + 1 - first) / framesPerSecond,
                             static_cast<float>(std::clamp(probability, 0.0, 1.0))});
        }
    }

private:
    ps_decoder_t* decoder_;
    std::int64_t startSample_ = 0;
    bool inSpeech_ = false;
};

}  // namespace

FileRecognizer::FileRecognizer(fs::path modelFolder) : modelFolder_(std::move(modelFolder)) {}

fs::path FileRecognizer::defaultModelFolder() { return "/usr/share/pocketsphinx/model/en-us"; }

bool FileRecognizer::isAvailable() const {
    std::error_code error;
    // The `error_code` overloads make an unreadable folder count as absent instead of throwing.
    return fs::is_directory(modelFolder_ / "en-us", error) &&
           fs::is_regular_file(modelFolder_ / "en-us.lm.bin", error) &&
           fs::is_regular_file(modelFolder_ / "cmudict-en-us.dict", error);
}

std::string FileRecognizer::displayWord(const std::string& word) {
    if (word.empty() || word.front() == '<' || word.front() == '[' || word.front() == '(' || word.front() == '+')
        return {};
    // "read(2)" becomes "read"; a word with "(" but no closing ")" at its end stays whole.
    const auto open = word.find('(');
    if (open != std::string::npos && word.back() == ')') return word.substr(0, open);
    return word;
}

std::vector<RecognizedWord> FileRecognizer::recognize(const fs::path& media, const RecognitionOptions& options) const {
    if (!isAvailable()) throw SpeechError("No speech model is installed at " + modelFolder_.string() + ".");
    Media::AudioReaderOptions readerOptions;
    readerOptions.sampleRate = sampleRate;
    readerOptions.channelCount = 1;
    readerOptions.failOnDamage = true;
    Media::AudioReader reader(media, readerOptions);
    const Core::MediaTime duration = reader.track().duration;
    // Zero stands for an unknown duration and turns progress reports off.
    const double seconds = duration.isNumeric() ? Media::toSeconds(duration) : 0;

    DecoderHandle decoder = makeDecoder(modelFolder_, options.grammar);
    Utterances utterances(decoder.get());
    std::vector<RecognizedWord> words;
    std::vector<std::int16_t> samples;
    std::int64_t fed = 0;
    // Opened before the first read, so the final `finish` has an utterance to end even when no
    // audio arrives.
    utterances.start(0);
    while (const std::optional<Media::AudioBuffer> buffer = reader.read()) {
        samples.resize(buffer->samples.size());
        std::transform(buffer->samples.begin(), buffer->samples.end(), samples.begin(), Media::signed16FromFloat);
        // Counted before feeding, since `feed` expects the position after these samples; with one
        // channel, samples equal sample frames.
        fed += static_cast<std::int64_t>(samples.size());
        utterances.feed(samples, fed, words);
        if (options.progress && seconds > 0)
            options.progress(std::min(1.0, static_cast<double>(fed) / sampleRate / seconds));
    }
    // Collects the words after the last pause, which no later silence would close.
    utterances.finish(words);
    return words;
}

}  // namespace Platform::Speech
