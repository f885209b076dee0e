/*
 * Turns a pair of doubles into a two-element JSON array and back, refusing an array of any other
 * length.
 */
#include "ProjectModel/Vector2.h"

#include "ProjectModel/RecordCoding.h"

#include <nlohmann/json.hpp>

namespace ProjectModel {

namespace Json = Platform::Core::Json;

Json::Value Vector2::toJson() const { return Json::Value::array({x, y}); }

Vector2 Vector2::fromJson(const Json::Value& json) {
    const std::vector<double> values = RecordCoding::list(json, Json::readDouble);
    // The length is checked before any indexing, so both elements exist when they are read below.
    if (values.size() != 2)
        throw Json::DecodeError(
            Json::DecodeError::Kind::dataCorrupted,
            "Expected an array of exactly two numbers but found " + std::to_string(values.size()) + " elements.");
    return Vector2{values[0], values[1]};
}

}  // namespace ProjectModel
