#pragma once
// The values a filter takes under its input keys, and the key → value map handed to a filter.
//
// Keys and filter names are data (they appear in effect definitions and project files), so they are
// strings; FilterNames.h lists the ones this layer implements. A filter reads each key with the
// accessors below: a key that is absent or holds a value of a kind the key cannot use leaves the
// filter's default in place. Numbers never turn into vectors; a colour is accepted where a four-component
// vector is expected and a vector of three or four components where a colour is expected.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/Imaging/Color.h"
#include "Platform/Imaging/ColorSpace.h"
#include "Platform/Imaging/Geometry.h"
#include "Platform/Imaging/Image.h"

namespace Platform::Imaging {

/// Immutable bytes shared without copying (colour-cube data). Cube data is read as native-endian
/// 32-bit floats.
class DataBlob {
public:
    DataBlob() = default;
    explicit DataBlob(std::vector<std::uint8_t> bytes)
        : bytes_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {}
    /// The native bytes of `floats`.
    static DataBlob fromFloats(std::span<const float> floats);

    std::span<const std::uint8_t> bytes() const {
        return bytes_ ? std::span<const std::uint8_t>(*bytes_) : std::span<const std::uint8_t>();
    }
    std::size_t size() const { return bytes_ ? bytes_->size() : 0; }
    /// True when both share the same storage (a cheap identity for caches).
    bool isSameStorage(const DataBlob& other) const { return bytes_ == other.bytes_; }

    friend bool operator==(const DataBlob& lhs, const DataBlob& rhs);

private:
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
};

using FilterValue = std::variant<double, Vector, Color, Image, AffineTransform, DataBlob, std::string>;

/// Input key → value, as a filter receives them.
class FilterInputs {
public:
    FilterInputs() = default;
    FilterInputs(std::initializer_list<std::pair<const std::string, FilterValue>> values) : values_(values) {}

    void set(std::string_view key, FilterValue value) { values_.insert_or_assign(std::string(key), std::move(value)); }
    void remove(std::string_view key);
    bool contains(std::string_view key) const { return values_.find(key) != values_.end(); }
    const FilterValue* find(std::string_view key) const;
    const std::map<std::string, FilterValue, std::less<>>& values() const { return values_; }

    /// Typed reads; `std::nullopt` when absent or of an unusable kind.
    std::optional<double> number(std::string_view key) const;
    std::optional<Vector> vector(std::string_view key) const;
    std::optional<Color> color(std::string_view key) const;
    std::optional<Image> image(std::string_view key) const;
    std::optional<AffineTransform> transform(std::string_view key) const;
    std::optional<DataBlob> data(std::string_view key) const;
    std::optional<std::string> text(std::string_view key) const;

    double number(std::string_view key, double fallback) const { return number(key).value_or(fallback); }
    Vector vector(std::string_view key, const Vector& fallback) const { return vector(key).value_or(fallback); }
    Color color(std::string_view key, const Color& fallback) const { return color(key).value_or(fallback); }

private:
    std::map<std::string, FilterValue, std::less<>> values_;
};

}  // namespace Platform::Imaging
