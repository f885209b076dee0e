#pragma once
// FileRecognizer: recognises the speech of a media file, word by word with times and confidences, with
// pocketsphinx and its installed acoustic model.
//
// The file's first audio track is decoded and resampled to 16 kHz mono by the media layer and recognised in
// utterances split at the pauses the recogniser's voice-activity detection finds. Words come lower-case and
// without punctuation, as the model spells them: filler tokens (<s>, </s>, <sil>, [NOISE], (NULL)…) are left
// out and alternative-pronunciation suffixes such as "(2)" removed. A small JSGF grammar in place of the open
// language model restricts the words to the grammar's sentences.
//
// Only the en-US model exists here: every locale is recognised with it. A file that cannot be decoded to its end
// throws Platform::Media::MediaError; a recogniser failure throws SpeechError. Synchronous and self-contained:
// each call makes its own decoder, so calls may run on several threads at once.

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Platform::Speech {

class SpeechError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RecognizedWord {
    std::string text;
    double start = 0;      ///< seconds from the start of the media
    double duration = 0;   ///< seconds
    float confidence = 0;  ///< the recogniser's posterior probability, 0 to 1
};

struct RecognitionOptions {
    /// A JSGF grammar file; empty: the model's open language model.
    std::filesystem::path grammar{};
    /// Called between chunks of audio with the share recognised (0…1); whatever it throws ends the recognition.
    std::function<void(double)> progress{};
};

class FileRecognizer {
public:
    /// The recogniser of the installed model at `modelFolder` (acoustic model folder "en-us", "en-us.lm.bin",
    /// "cmudict-en-us.dict").
    explicit FileRecognizer(std::filesystem::path modelFolder = defaultModelFolder());

    static std::filesystem::path defaultModelFolder();
    /// The locale of the installed model.
    static constexpr const char* modelLocale = "en-US";

    /// True when the model's files are present.
    bool isAvailable() const;

    std::vector<RecognizedWord> recognize(const std::filesystem::path& media,
                                          const RecognitionOptions& options = {}) const;

    /// A recogniser's word as shown: nothing for a filler token, else without a "(n)" pronunciation suffix.
    static std::string displayWord(const std::string& word);

private:
    std::filesystem::path modelFolder_;
};

}  // namespace Platform::Speech
