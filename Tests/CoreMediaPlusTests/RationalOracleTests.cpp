// Randomised check of Rational against GMP's exact rationals: every result must equal the exact
// value when that value's reduced numerator and denominator fit a signed 64-bit integer (without
// -2^63), and must be the invalid value otherwise.

#include <gmp.h>
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <random>
#include <string>

#include "CoreMediaPlus/Rational.h"

using CoreMediaPlus::Rational;

namespace {

constexpr int pairCount = 1'000'000;
constexpr int maxReportedFailures = 20;

/// An mpz/mpq pair kept for the whole run so the loop does not allocate per operation.
class Exact {
public:
    Exact() {
        mpq_init(q_);
        mpz_init(z_);
    }
    ~Exact() {
        mpq_clear(q_);
        mpz_clear(z_);
    }
    Exact(const Exact&) = delete;
    Exact& operator=(const Exact&) = delete;

    mpq_ptr q() { return q_; }
    mpz_ptr z() { return z_; }

    /// Sets n/d (d ≠ 0) in canonical form.
    void set(std::int64_t n, std::int64_t d) {
        setInt64(mpq_numref(q_), n);
        setInt64(mpq_denref(q_), d);
        mpq_canonicalize(q_);
    }

    static void setInt64(mpz_ptr target, std::int64_t v) { mpz_set_si(target, static_cast<long>(v)); }

    /// True when v lies in [-(2^63 - 1), 2^63 - 1].
    static bool fitsSymmetric(mpz_srcptr v) { return mpz_fits_slong_p(v) && mpz_get_si(v) != LONG_MIN; }

    /// Compares r with this exact value, or with the invalid value when it does not fit.
    bool matches(const Rational& r) const {
        if (!fitsSymmetric(mpq_numref(q_)) || !fitsSymmetric(mpq_denref(q_))) return r == Rational::invalid();
        return r.numerator() == mpz_get_si(mpq_numref(q_)) && r.denominator() == mpz_get_si(mpq_denref(q_));
    }

    std::string text() const {
        char* s = mpq_get_str(nullptr, 10, q_);
        std::string result(s);
        void (*freeFunction)(void*, size_t) = nullptr;
        mp_get_memory_functions(nullptr, nullptr, &freeFunction);
        freeFunction(s, result.size() + 1);
        return result;
    }

private:
    mpq_t q_;
    mpz_t z_;
};

static_assert(sizeof(long) == 8, "the GMP bridge reads signed 64-bit values through long");

/// Operands drawn from the regions where exact arithmetic is hardest: around ±2^62 and ±INT64_MAX,
/// huge denominators, small and timeline-like values, zero, and inputs that make the invalid value.
class OperandSource {
public:
    explicit OperandSource(std::uint64_t seed) : random_(seed) {}

    std::int64_t component() {
        constexpr std::int64_t maxInt = INT64_MAX;
        constexpr std::int64_t twoTo62 = INT64_C(1) << 62;
        const auto near = [this](std::int64_t centre, std::int64_t spread) {
            return centre - static_cast<std::int64_t>(random_() % static_cast<std::uint64_t>(spread));
        };
        std::int64_t v = 0;
        switch (random_() % 9) {
        case 0:
            v = static_cast<std::int64_t>(random_() % 2001) - 1000;
            break;  // small
        case 1:
            v = near(twoTo62 + 1000, 2001);
            break;  // near 2^62
        case 2:
            v = near(maxInt, 1000);
            break;  // near INT64_MAX
        case 3:
            v = static_cast<std::int64_t>(random_() >> 1);
            break;  // anywhere
        case 4:
            v = static_cast<std::int64_t>(random_() >> (1 + random_() % 62));
            break;  // any magnitude
        case 5:
            v = timelineValues[random_() % timelineValues.size()];
            break;
        case 6:
            v = static_cast<std::int64_t>(random_() % 100'000) * 1001;
            break;  // frame ticks at 30000/1001
        case 7:
            v = INT64_C(1) << (random_() % 63);
            break;  // powers of two
        case 8:
            v = near(INT64_C(1) << 31, 4);
            break;  // around the 32-bit timescale limit
        }
        return random_() % 2 ? -v : v;
    }

    /// Numerator and denominator for the constructor: mostly valid, sometimes zero or -2^63.
    std::pair<std::int64_t, std::int64_t> operands() {
        std::int64_t n = component();
        std::int64_t d = component();
        switch (random_() % 64) {
        case 0:
            d = 0;
            break;
        case 1:
            n = 0;
            break;
        case 2:
            n = INT64_MIN;
            break;
        case 3:
            d = INT64_MIN;
            break;
        default:
            break;
        }
        return {n, d};
    }

private:
    static constexpr std::array<std::int64_t, 10> timelineValues = {1,     24,    25,   30,  48000,
                                                                    44100, 30000, 1001, 600, 90000};
    std::mt19937_64 random_;
};

struct Tally {
    int failures = 0;
    int exact = 0;
    int invalid = 0;
};

/// Counts the outcome; `describe` builds the failure text only when needed.
template <typename Describe>
void record(Tally& tally, bool ok, bool resultValid, Describe describe) {
    (resultValid ? tally.exact : tally.invalid)++;
    if (ok) return;
    if (++tally.failures <= maxReportedFailures) ADD_FAILURE() << describe();
}

std::string show(const Rational& x, const char* op, const Rational& y) {
    return x.description() + " " + op + " " + y.description();
}

}  // namespace

TEST(RationalOracleTest, ArithmeticOrderingAndFramesMatchGmp) {
    OperandSource source(0x5EED'0F'0E'AC1EULL);
    Exact x, y, r;
    mpz_t product;
    mpz_init(product);
    Tally add, subtract, multiply, divide, construct, frames;
    int orderingFailures = 0;

    for (int i = 0; i < pairCount; ++i) {
        const auto [xn, xd] = source.operands();
        auto [yn, yd] = source.operands();
        if (i % 4 == 0) yd = xd;  // a quarter share a denominator, which addition takes apart
        const Rational a(xn, xd);
        const Rational b(yn, yd);

        const bool aValid = xd != 0 && xn != INT64_MIN && xd != INT64_MIN;
        const bool bValid = yd != 0 && yn != INT64_MIN && yd != INT64_MIN;
        if (aValid) x.set(xn, xd);
        if (bValid) y.set(yn, yd);
        record(construct, aValid ? x.matches(a) : a == Rational::invalid(), a.isValid(), [&, xn = xn, xd = xd] {
            return "constructor " + std::to_string(xn) + "/" + std::to_string(xd) + " gave " + a.description();
        });

        const auto check = [&](Tally& tally, const Rational& result, const char* op,
                               void (*exact)(mpq_ptr, mpq_srcptr, mpq_srcptr), bool defined) {
            bool ok = false;
            if (aValid && bValid && defined) {
                exact(r.q(), x.q(), y.q());
                ok = r.matches(result);
            } else {
                ok = result == Rational::invalid();
            }
            record(tally, ok, result.isValid(), [&] {
                const bool haveExact = aValid && bValid && defined;
                return show(a, op, b) + " gave " + result.description() + (haveExact ? ", exact " + r.text() : "");
            });
        };
        check(add, a + b, "+", mpq_add, true);
        check(subtract, a - b, "-", mpq_sub, true);
        check(multiply, a * b, "*", mpq_mul, true);
        check(divide, a / b, "/", mpq_div, !bValid || b.numerator() != 0);

        // Ordering: exact for valid operands; an invalid operand is neither less nor greater.
        const int order = aValid && bValid ? mpq_cmp(x.q(), y.q()) : 0;
        const bool orderingOk = (a < b) == (aValid && bValid && order < 0) &&
                                (a > b) == (aValid && bValid && order > 0) && (a <= b) == !(a > b) &&
                                (a >= b) == !(a < b) &&
                                (a == b) == ((aValid && bValid && order == 0) || (!aValid && !bValid));
        if (!orderingOk && ++orderingFailures <= maxReportedFailures)
            ADD_FAILURE() << "ordering of " << show(a, "vs", b);

        // Frame number: (a · b) truncated toward zero; 0 for an invalid operand or a result beyond 64 bits.
        std::int64_t expectedFrame = 0;
        if (aValid && bValid) {
            mpz_mul(product, mpq_numref(x.q()), mpq_numref(y.q()));
            mpz_mul(r.z(), mpq_denref(x.q()), mpq_denref(y.q()));
            mpz_tdiv_q(product, product, r.z());
            if (mpz_fits_slong_p(product)) expectedFrame = mpz_get_si(product);
        }
        const std::int64_t frame = a.frameNumber(b);
        record(frames, frame == expectedFrame, frame != 0, [&] {
            return show(a, "frame at", b) + " gave " + std::to_string(frame) + ", expected " +
                   std::to_string(expectedFrame);
        });
    }
    mpz_clear(product);

    EXPECT_EQ(orderingFailures, 0);
    // Both outcomes must be well represented, or the check proves little.
    for (const Tally* tally : {&add, &subtract, &multiply, &divide, &construct, &frames}) {
        EXPECT_EQ(tally->failures, 0);
        EXPECT_GT(tally->exact, pairCount / 20);
        EXPECT_GT(tally->invalid, pairCount / 100);
    }
}
