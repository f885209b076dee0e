// Rational against boost::rational<int64_t> doing the same work on the same timeline values:
// ordering, addition and the normalising constructor. Rational pays for 128-bit intermediates and
// an overflow check on every result; boost::rational works in 64 bits and does not check.

#include <benchmark/benchmark.h>

#include <boost/rational.hpp>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "CoreMediaPlus/Rational.h"

using CoreMediaPlus::Rational;
using BoostRational = boost::rational<std::int64_t>;

namespace {

constexpr std::size_t valueCount = 4096;

/// Unreduced (numerator, denominator) pairs as a timeline produces them: frame times at
/// 30000/1001, 24 and 25 fps, audio sample times at 48000 Hz and 44.1 kHz, and 90 kHz timestamps,
/// over the first few hours.
const std::vector<std::pair<std::int64_t, std::int64_t>>& timelineFractions() {
    static const auto fractions = [] {
        std::mt19937_64 random(42);
        std::vector<std::pair<std::int64_t, std::int64_t>> result;
        result.reserve(valueCount);
        const auto upTo = [&](std::int64_t n) {
            return static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(n));
        };
        while (result.size() < valueCount) {
            switch (random() % 6) {
            case 0:
                result.emplace_back(upTo(324'000) * 1001, 30000);
                break;  // 3 h of NTSC frames
            case 1:
                result.emplace_back(upTo(259'200), 24);
                break;
            case 2:
                result.emplace_back(upTo(270'000), 25);
                break;
            case 3:
                result.emplace_back(upTo(518'400'000), 48000);
                break;
            case 4:
                result.emplace_back(upTo(476'280'000), 44100);
                break;
            case 5:
                result.emplace_back(upTo(972'000'000), 90000);
                break;
            }
        }
        return result;
    }();
    return fractions;
}

template <typename Number>
std::vector<Number> timelineValues() {
    std::vector<Number> values;
    values.reserve(valueCount);
    for (const auto& [n, d] : timelineFractions()) values.emplace_back(n, d);
    return values;
}

template <typename Number>
void compare(benchmark::State& state) {
    const std::vector<Number> values = timelineValues<Number>();
    for (auto _ : state) {
        std::size_t less = 0;
        for (std::size_t i = 0; i + 1 < values.size(); ++i) less += values[i] < values[i + 1] ? 1 : 0;
        benchmark::DoNotOptimize(less);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (valueCount - 1)));
}

template <typename Number>
void add(benchmark::State& state) {
    const std::vector<Number> values = timelineValues<Number>();
    for (auto _ : state) {
        for (std::size_t i = 0; i + 1 < values.size(); ++i) {
            Number sum = values[i] + values[i + 1];
            benchmark::DoNotOptimize(sum);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (valueCount - 1)));
}

template <typename Number>
void reduce(benchmark::State& state) {
    const auto& fractions = timelineFractions();
    for (auto _ : state) {
        for (const auto& [n, d] : fractions) {
            Number value(n, d);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * valueCount));
}

}  // namespace

BENCHMARK_TEMPLATE(compare, Rational)->Name("Compare/Rational");
BENCHMARK_TEMPLATE(compare, BoostRational)->Name("Compare/boost::rational");
BENCHMARK_TEMPLATE(add, Rational)->Name("Add/Rational");
BENCHMARK_TEMPLATE(add, BoostRational)->Name("Add/boost::rational");
BENCHMARK_TEMPLATE(reduce, Rational)->Name("Reduce/Rational");
BENCHMARK_TEMPLATE(reduce, BoostRational)->Name("Reduce/boost::rational");
