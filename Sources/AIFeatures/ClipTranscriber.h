#pragma once
// ClipTranscriber: the speech of a media file as timed, scored segments, one per recognised word
// (Platform::Speech::FileRecognizer).
//
// Words come lower-case and without punctuation; only the en-US model is installed, so every locale is
// transcribed as "en-US". Permission needs no asking here: `requestAuthorization` always answers `authorized`.
// A file that cannot be decoded to its end throws Platform::Media::MediaError, a recogniser failure
// Platform::Speech::SpeechError. Synchronous: call it from a worker; several transcriptions may run at once.

#include <filesystem>
#include <string>

#include "AIFeatures/AnalysisControl.h"
#include "AIFeatures/TranscriptionSegment.h"
#include "Platform/Speech/FileRecognizer.h"

namespace AIFeatures {

enum class TranscriptionAuthorization { notDetermined, denied, restricted, authorized };

class ClipTranscriber {
public:
    /// A transcriber for `locale`; throws Platform::Speech::SpeechError when no speech model is installed.
    /// `grammar`: a JSGF file restricting the words to its sentences (empty: the open language model).
    explicit ClipTranscriber(std::string locale, std::filesystem::path grammar = {});

    /// The locale transcribed: the given one when a model exists for it, else "en-US".
    const std::string& locale() const { return locale_; }
    bool isAvailable() const { return recognizer_.isAvailable(); }
    static TranscriptionAuthorization requestAuthorization() { return TranscriptionAuthorization::authorized; }

    /// `clipDuration` is the end of the last segment, 0 without segments.
    TranscriptionResult transcribe(const std::filesystem::path& url, const AnalysisControl& control = {}) const;

private:
    std::string locale_;
    std::filesystem::path grammar_;
    Platform::Speech::FileRecognizer recognizer_;
};

}  // namespace AIFeatures
