/*
 * Typed reads over a filter's input map, and the byte storage for cube data. Each accessor fetches
 * the value with find, then asks the variant for the kind it wants. An absent key and a value of
 * the wrong kind both come out as nullopt, so the overloads with a fallback treat them alike. Only
 * vectors and colours convert into each other.
 */
#include "Platform/Imaging/FilterValue.h"

#include <cstring>

namespace Platform::Imaging {

DataBlob DataBlob::fromFloats(std::span<const float> floats) {
    std::vector<std::uint8_t> bytes(floats.size_bytes());
    // An empty span may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (!bytes.empty()) std::memcpy(bytes.data(), floats.data(), bytes.size());
    return DataBlob(std::move(bytes));
}

bool operator==(const DataBlob& lhs, const DataBlob& rhs) {
    // Shared storage settles equality without reading the bytes. Otherwise the contents decide, so
    // a default blob with no storage equals one that holds an empty vector.
    if (lhs.bytes_ == rhs.bytes_) return true;
    const auto a = lhs.bytes(), b = rhs.bytes();
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

void FilterInputs::remove(std::string_view key) {
    if (const auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

const FilterValue* FilterInputs::find(std::string_view key) const {
    // The map's std::less<> comparator lets a string_view be searched for without building a
    // std::string.
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

std::optional<double> FilterInputs::number(std::string_view key) const {
    const FilterValue* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (const auto* d = std::get_if<double>(value)) return *d;
    return std::nullopt;
}

std::optional<Vector> FilterInputs::vector(std::string_view key) const {
    const FilterValue* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (const auto* v = std::get_if<Vector>(value)) return *v;
    // The components go across as stored, with no colour conversion or premultiplication.
    if (const auto* c = std::get_if<Color>(value)) return Vector(c->red, c->green, c->blue, c->alpha);
    return std::nullopt;
}

std::optional<Color> FilterInputs::color(std::string_view key) const {
    const FilterValue* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (const auto* c = std::get_if<Color>(value)) return *c;
    if (const auto* v = std::get_if<Vector>(value); v != nullptr && v->count >= 3) {
        // With three components alpha falls back to 1, so (0.2, 0.4, 0.6) reads as an opaque
        // colour. A vector of two components fails the count test and gives nothing.
        return Color{v->x(), v->y(), v->z(), v->at(3, 1.0)};
    }
    return std::nullopt;
}

std::optional<Image> FilterInputs::image(std::string_view key) const {
    const FilterValue* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (const auto* i = std::get_if<Image>(value)) return *i;
    return std::nullopt;
}

std::optional<AffineTransform> FilterInputs::transform(std::string_view key) const {
    const FilterValue* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (const auto* t = std::get_if<AffineTransform>(value)) return *t;
    return std::nullopt;
}

std::optional<DataBlob> FilterInputs::data(std::string_view key) const {
    const FilterValue* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (const auto* d = std::get_if<DataBlob>(value)) return *d;
    return std::nullopt;
}

std::optional<std::string> FilterInputs::text(std::string_view key) const {
    const FilterValue* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (const auto* s = std::get_if<std::string>(value)) return *s;
    return std::nullopt;
}

}  // namespace Platform::Imaging
