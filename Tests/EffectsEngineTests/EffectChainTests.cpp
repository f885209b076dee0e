/*
 * Runs effect chains whose entries only record that they were called, which shows what a chain
 * executes, in which order and with which parameter values. A Log builds the entries, the chain
 * calls them back during process, and the test then compares the recorded calls or the returned
 * image. The stack operations are checked separately, by reading the filter names back from the
 * chain after a move or remove.
 */
#include "EffectsEngine/EffectChain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace EffectsEngine;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::ParameterValues;
using CoreMediaPlus::Rational;
namespace Imaging = Platform::Imaging;

// Custom effects that log (their name, the "amount" they were given) and pass the image on.
struct Log {
    // One pair per executed effect, in execution order. Every entry made by the same Log writes
    // here.
    std::vector<std::pair<std::string, double>> calls;

    // The effect's callback captures this Log by pointer, so the Log must outlive any processing
    // of a chain that holds the entry, and must not be moved in between.
    EffectChain::Entry entry(const std::string& name, double amount, bool enabled = true) {
        ParameterValues parameters;
        parameters.set("amount", ParameterValue::ofFloat(amount));
        auto effect = CIFilterEffect::custom(
            name, [this, name](const Imaging::Image& image, const ParameterValues& values, const Rational&) {
                // The fallback of -1 is used by no test as an amount, so a parameter that failed
                // to arrive would stand out in the log.
                calls.emplace_back(name, values.floatValue("amount", -1));
                return image;
            });
        return {effect, parameters, {}, enabled};
    }
};

std::vector<std::string> namesOf(const EffectChain& chain) {
    std::vector<std::string> names;
    for (const auto& entry : chain.entries()) names.push_back(entry.effect->filterName());
    return names;
}

// The constant colour is cropped to give the frame a finite 4×4 extent. The function-local static
// hands every caller the same image, which the recipe comparisons rely on as their reference.
const Imaging::Image& testFrame() {
    static const Imaging::Image frame = Imaging::Image::constantColor(Imaging::Color::white()).cropped({0, 0, 4, 4});
    return frame;
}

TEST(EffectChain, EmptyOrAllDisabledChainReturnsItsInput) {
    EXPECT_TRUE(EffectChain{}.process(testFrame(), Rational(1, 1)).isSameRecipe(testFrame()));
    Log log;
    EffectChain chain({log.entry("A", 1, false), log.entry("B", 1, false)});
    EXPECT_TRUE(chain.process(testFrame(), Rational(1, 1)).isSameRecipe(testFrame()));
    EXPECT_TRUE(log.calls.empty());
}

TEST(EffectChain, AppliesEnabledEntriesInOrderWithKeyframesEvaluated) {
    Log log;
    EffectChain chain;
    chain.append(log.entry("brightness", 0.2));
    chain.append(log.entry("blur", 10, false));
    chain.append(log.entry("animated", 7));
    KeyframeTrack track;
    track.addKeyframe({Rational(0, 1), ParameterValue::ofFloat(0), KeyframeTrack::Keyframe::Linear{}});
    track.addKeyframe({Rational(1, 1), ParameterValue::ofFloat(1), KeyframeTrack::Keyframe::Linear{}});
    // The track targets the parameter that already has the static value 7. At time 1/2, halfway
    // between 0 at time 0 and 1 at time 1, it must yield 0.5 in place of that 7.
    chain.entry(2).keyframeTracks["amount"] = track;

    chain.process(testFrame(), Rational(1, 2));
    EXPECT_EQ(log.calls, (std::vector<std::pair<std::string, double>>{{"brightness", 0.2}, {"animated", 0.5}}));
}

TEST(EffectChain, MoveAndRemoveFollowTheStackRules) {
    Log log;
    const auto abc = [&] { return EffectChain({log.entry("A", 0), log.entry("B", 0), log.entry("C", 0)}); };
    struct Case {
        std::int64_t from, to;
        bool moved;
        std::vector<std::string> order;
    };
    // The target is a gap in the list as it stands before the move, not a final index. Moving A
    // from 0 to gap 2 puts it before C, giving B, A, C; gap 3, the end, gives B, C, A. Gap 4 does
    // not exist, and a rejected move leaves the order as it was.
    for (const auto& c : std::vector<Case>{{0, 2, true, {"B", "A", "C"}},
                                           {0, 3, true, {"B", "C", "A"}},
                                           {2, 0, true, {"C", "A", "B"}},
                                           {5, 0, false, {"A", "B", "C"}},
                                           {0, 4, false, {"A", "B", "C"}},
                                           {-1, 1, false, {"A", "B", "C"}}}) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        auto chain = abc();
        EXPECT_EQ(chain.move(c.from, c.to), c.moved);
        EXPECT_EQ(namesOf(chain), c.order);
    }
    // Index 3 is one past the last entry and is refused here, although 3 is a valid target for a
    // move.
    auto chain = abc();
    EXPECT_FALSE(chain.remove(3));
    EXPECT_FALSE(chain.remove(-1));
    EXPECT_TRUE(chain.remove(0));
    EXPECT_EQ(namesOf(chain), (std::vector<std::string>{"B", "C"}));
}

}  // namespace
