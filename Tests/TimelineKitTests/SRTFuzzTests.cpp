// A fuzz loop over the SubRip reader: random and mutated texts must never crash it or trip the
// sanitizers, and whatever it reads must write and read back to the same file.

#include "TimelineKit/SRTManager.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

using namespace TimelineKit;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Feeds generated texts to the SubRip reader and checks every cue it returns, then writes the
// cues, reads that text back and expects a second write to match the first. Even rounds join
// random fragments, and odd rounds damage a sample file. Both kinds draw from one generator with a
// fixed seed, so adding or removing a draw changes the inputs that follow.
constexpr int inputCount = 150'000;  // the sanitizers slow each input about twentyfold; keep the test quick
#else
constexpr int inputCount = 1'000'000;
#endif

// The size is spelled out, so it has to grow with the list; a size larger than the list would
// leave empty fragments at the end. The long digit runs aim at number overflow.
const std::array<std::string_view, 24> tokens{"\n",
                                              "\n\n",
                                              "\r\n",
                                              "\r",
                                              " ",
                                              "\t",
                                              "-->",
                                              " --> ",
                                              ":",
                                              ",",
                                              ".",
                                              "-",
                                              "+",
                                              "1",
                                              "00",
                                              "59",
                                              "999",
                                              "99999999999",
                                              "18446744073709551616",
                                              "\xEF\xBB\xBF",
                                              "X1:100 X2:600",
                                              "text",
                                              "\xC3\xA9",
                                              "\xFF"};

// Mixes the three line endings, a cue with no number, times with a comma, a dot or no fraction,
// and negative fields, so small mutations start close to text the reader accepts.
const std::string seed =
    "\xEF\xBB\xBF"
    "1\r\n00:00:01,000 --> 00:00:02,500 X1:10\r\nHello\r\n\r\n"
    "2\n00:01:39 --> 00:01:41,04\nTwo\nlines\n \n"
    "00:02:12.16 --> 00:02:15.20\rNo number\r\r"
    "4\n00:00:-1,-500 --> 00:00:02,000\nNegative\n";

// Zero pieces gives an empty input. A raw byte may be NUL, which std::string holds like any other
// character.
std::string randomInput(std::mt19937_64& random) {
    std::string input;
    const int pieces = std::uniform_int_distribution<int>(0, 40)(random);
    for (int i = 0; i < pieces; ++i) {
        if (std::bernoulli_distribution(0.15)(random)) input += static_cast<char>(random() & 0xFF);
        else input += tokens[random() % tokens.size()];
    }
    return input;
}

std::string mutatedSeed(std::mt19937_64& random) {
    std::string input = seed;
    const int mutations = std::uniform_int_distribution<int>(1, 8)(random);
    for (int i = 0; i < mutations; ++i) {
        // `at` may equal the size, which insert and erase accept as the end of the string.
        const std::size_t at = input.empty() ? 0 : random() % (input.size() + 1);
        switch (random() % 4) {
        case 0:
            input.insert(at, tokens[random() % tokens.size()]);
            break;
        case 1:
            input.erase(at, random() % 8);
            break;
        case 2:
            // At the end there is no character to replace, so this mutation then does nothing.
            if (at < input.size()) input[at] = static_cast<char>(random() & 0xFF);
            break;
        default:
            // substr returns a copy, so inserting into the same string cannot disturb the piece
            // being inserted.
            input.insert(at, input.substr(random() % (input.size() + 1), random() % 32));
            break;
        }
    }
    return input;
}

TEST(SRTFuzz, RandomAndMutatedInputsReadSafelyAndWriteStably) {
    std::mt19937_64 random(1);
    const SRTManager manager;
    int cuesRead = 0;
    for (int i = 0; i < inputCount; ++i) {
        const std::string input = (i % 2 == 0) ? randomInput(random) : mutatedSeed(random);
        const auto cues = manager.parseSRT(input);
        for (const auto& cue : cues) {
            ASSERT_TRUE(cue.startTime.isValid() && cue.endTime.isValid()) << input;
            ASSERT_FALSE(cue.startTime < Rational::zero() || cue.endTime < Rational::zero()) << input;
            ASSERT_FALSE(cue.text.empty()) << input;
            ASSERT_EQ(cue.text.find('\r'), std::string::npos) << input;
        }
        cuesRead += static_cast<int>(cues.size());
        const std::string written = manager.formatSRT(cues);
        // Compares texts, not cues: the first write may normalise the input, but reading and
        // writing that result must change nothing more.
        ASSERT_EQ(manager.formatSRT(manager.parseSRT(written)), written) << input;
    }
    // Counts cues, not inputs, so one input can add several.
    EXPECT_GT(cuesRead, inputCount / 10);  // the inputs reach the cue-building paths, not only refusals
}

}  // namespace
