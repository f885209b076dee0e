/*
 * Runs the speech recogniser over a media file and repackages its words as transcription segments.
 * The constructor settles the locale and refuses to build without a recogniser; transcribe ties
 * the recogniser's progress callback to the caller's control.
 */
#include "AIFeatures/ClipTranscriber.h"

namespace AIFeatures {

namespace {

bool isModelLocale(const std::string& locale) { return locale == "en-US" || locale == "en_US"; }

}  // namespace

// Both spellings of the locale are kept as given, so locale() may return "en_US"; another locale
// is replaced by the model's own.
ClipTranscriber::ClipTranscriber(std::string locale, std::filesystem::path grammar)
    : locale_(isModelLocale(locale) ? std::move(locale) : Platform::Speech::FileRecognizer::modelLocale),
      grammar_(std::move(grammar)) {
    if (!recognizer_.isAvailable())
        throw Platform::Speech::SpeechError("No speech recogniser is installed for " + locale_ + ".");
}

TranscriptionResult ClipTranscriber::transcribe(const std::filesystem::path& url,
                                                const AnalysisControl& control) const {
    Platform::Speech::RecognitionOptions options;
    options.grammar = grammar_;
    // The callback is also the point of cancellation while recognition runs: checkpoint throws
    // AnalysisCancelled from inside it. It holds the control by reference, which outlives the call
    // to recognize.
    options.progress = [&control](double fraction) {
        control.checkpoint();
        control.report(fraction);
    };
    control.checkpoint();
    std::vector<TranscriptionSegment> segments;
    for (auto& word : recognizer_.recognize(url, options))
        segments.emplace_back(std::move(word.text), word.start, word.duration, word.confidence);
    // Must be worked out before the segments are moved away below. A last word at 4.2 s lasting
    // 0.3 s gives 4.5.
    const double clipDuration = segments.empty() ? 0.0 : segments.back().timestamp + segments.back().duration;
    return TranscriptionResult(std::move(segments), clipDuration);
}

}  // namespace AIFeatures
