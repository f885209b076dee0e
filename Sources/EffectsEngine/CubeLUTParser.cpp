// The ".cube" reader of LUTLoader.
#include <algorithm>
#include <cctype>

#include "EffectsEngine/LUTLoader.h"
#include "EffectsEngine/LUTTextLines.h"
#include "Platform/Core/Utf8.h"

namespace EffectsEngine {

namespace {

using LUTText::formatError;
using LUTText::upper;

// Builds one LUT from lines fed in file order: read() sorts each line into header or table row,
// and finish() checks the whole and hands it out. Sizes have to come before the rows because they
// decide which table a row belongs to. An instance serves one file, since finish() moves the data
// away.
class CubeReader {
public:
    explicit CubeReader(std::string_view source) : source_(source) {}

    // The line needs at least one token, because front() is read unchecked. The number is stored
    // first so that errors thrown by the helpers name this line.
    void read(const LUTText::Line& line) {
        line_ = line.number;
        const auto& tokens = line.tokens;
        if (!LUTText::isKeyword(tokens.front())) return readRow(tokens);
        const std::string keyword = upper(tokens.front());
        if (keyword == "TITLE") return readTitle(line.text);
        if (keyword == "LUT_1D_SIZE") return readSize(tokens, data_.shaperSize, LUTData::maximumShaperSize);
        if (keyword == "LUT_3D_SIZE") return readSize(tokens, data_.size, LUTData::maximumCubeSize);
        if (keyword == "DOMAIN_MIN") return readBound(tokens, &LUTDomain::minimum);
        if (keyword == "DOMAIN_MAX") return readBound(tokens, &LUTDomain::maximum);
        if (keyword == "LUT_1D_INPUT_RANGE") return readRange(tokens, data_.shaperDomain);
        if (keyword == "LUT_3D_INPUT_RANGE") return readRange(tokens, data_.domain);
        // Other keywords (LUT_IN_VIDEO_RANGE and the like) do not change the table.
    }

    LUTData finish() {
        if (!data_.hasShaper() && !data_.hasCube()) throw formatError(source_, 0, "no LUT_1D_SIZE or LUT_3D_SIZE");
        const std::size_t expected = shaperRows() + cubeRows();
        const std::size_t got = data_.shaper.size() + data_.entries.size();
        // readRow() already refuses surplus rows, so a mismatch here means too few.
        if (got != expected) {
            throw formatError(source_, line_,
                              "expected " + std::to_string(expected) + " table rows, got " + std::to_string(got) +
                                  " (the file ends early)");
        }
        // Bounds may arrive on separate lines in either order, so they can be compared only once
        // the input has ended.
        checkDomain(data_.shaperDomain);
        checkDomain(data_.domain);
        return std::move(data_);
    }

private:
    std::size_t shaperRows() const { return std::size_t(data_.shaperSize); }
    // A size of 33 gives 35,937 rows; a size of 0 gives none.
    std::size_t cubeRows() const { return std::size_t(data_.size * data_.size * data_.size); }

    void readTitle(std::string_view text) {
        // The title is the rest of the line, without its quotes.
        std::size_t start = text.find_first_not_of(" \t", text.find_first_of(" \t"));
        std::string_view rest = start == std::string_view::npos ? std::string_view{} : text.substr(start);
        // Trailing blanks go first, as one left behind would hide the closing quote from the next
        // test.
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
            rest.remove_suffix(1);
        // The length test keeps a lone quote from counting as both the opening and the closing
        // one.
        if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
        data_.title = Platform::Core::utf8OrLatin1(rest);  // stored in the project, which is UTF-8
    }

    void readSize(const std::vector<std::string_view>& tokens, std::int64_t& size, std::int64_t maximum) {
        if (tokens.size() != 2) throw formatError(source_, line_, std::string(tokens.front()) + " takes one number");
        // Rows already stored were divided between the tables by the old sizes, so a later change
        // would misplace them.
        if (rowsSeen()) throw formatError(source_, line_, "a size after the table rows");
        const std::int64_t value = LUTText::integer(tokens[1], source_, line_);
        if (value < 2 || value > maximum) {
            throw formatError(source_, line_,
                              "size " + std::to_string(value) + " outside 2…" + std::to_string(maximum));
        }
        size = value;
    }

    // The member pointer picks minimum or maximum. The keyword names no table, so both domains get
    // the value; a later range line can still replace one of them.
    void readBound(const std::vector<std::string_view>& tokens, std::array<float, 3> LUTDomain::*bound) {
        if (tokens.size() != 4) throw formatError(source_, line_, std::string(tokens.front()) + " takes three numbers");
        for (int k = 0; k < 3; ++k) {
            const float value = float(LUTText::decimal(tokens[std::size_t(k) + 1], source_, line_));
            (data_.domain.*bound)[std::size_t(k)] = value;
            (data_.shaperDomain.*bound)[std::size_t(k)] = value;
        }
    }

    // Spreads one pair over three channels: "0 1" becomes minimum {0, 0, 0} and maximum {1, 1, 1}.
    void readRange(const std::vector<std::string_view>& tokens, LUTDomain& domain) {
        if (tokens.size() != 3) throw formatError(source_, line_, std::string(tokens.front()) + " takes two numbers");
        const float low = float(LUTText::decimal(tokens[1], source_, line_));
        const float high = float(LUTText::decimal(tokens[2], source_, line_));
        domain.minimum = {low, low, low};
        domain.maximum = {high, high, high};
    }

    void checkDomain(const LUTDomain& domain) const {
        for (int k = 0; k < 3; ++k) {
            // Written as a negated "less than" so that NaN, which fails every ordered comparison,
            // is refused too.
            if (!(domain.minimum[std::size_t(k)] < domain.maximum[std::size_t(k)])) {
                throw formatError(source_, 0, "a domain whose minimum is not below its maximum");
            }
        }
    }

    bool rowsSeen() const { return !data_.shaper.empty() || !data_.entries.empty(); }

    // Fills the shaper before the cube. With both sizes at 2, rows 1 and 2 go to the shaper, rows
    // 3 to 10 to the cube, and row 11 throws.
    void readRow(const std::vector<std::string_view>& tokens) {
        if (!data_.hasShaper() && !data_.hasCube()) throw formatError(source_, line_, "table rows before a size");
        if (tokens.size() != 3) {
            throw formatError(source_, line_, "expected three numbers, got " + std::to_string(tokens.size()));
        }
        const LUTEntry entry{float(LUTText::decimal(tokens[0], source_, line_)),
                             float(LUTText::decimal(tokens[1], source_, line_)),
                             float(LUTText::decimal(tokens[2], source_, line_))};
        if (data_.shaper.size() < shaperRows()) {
            data_.shaper.push_back(entry);
        } else if (data_.entries.size() < cubeRows()) {
            // The cube size can no longer change once a row is stored, so one reservation
            // suffices.
            if (data_.entries.empty()) data_.entries.reserve(cubeRows());
            data_.entries.push_back(entry);
        } else {
            throw formatError(source_, line_, "more table rows than the sizes declare");
        }
    }

    // A view, so the caller's name must outlive the reader.
    std::string_view source_;
    // Latest line read; finish() reports it as the place where the rows ran out.
    std::size_t line_ = 0;
    LUTData data_;
};

}  // namespace

LUTData LUTLoader::parseCube(std::string_view text, std::string_view sourceName) {
    CubeReader reader(sourceName);
    LUTText::forEachLine(text, [&](const LUTText::Line& line) { reader.read(line); });
    return reader.finish();
}

}  // namespace EffectsEngine
