#include "ProjectModel/ProjectFileFormat.h"

#include "ProjectModel/KeyPathError.h"
#include "ProjectModel/ProjectTextReader.h"
#include "ProjectModel/ProjectTextWriter.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

namespace ProjectModel::ProjectFileFormat {

namespace Json = Platform::Core::Json;

namespace {

constexpr int indentWidth = 2;

/// Key path of the first non-finite number in `value`, if any.
std::optional<std::string> pathOfNonFinite(const Json::Value& value, const std::string& path) {
    if (value.is_number_float()) {
        if (!std::isfinite(value.get<double>())) return path;
    } else if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it)
            if (auto found =
                    pathOfNonFinite(it.value(), KeyPathError::joined(path, KeyPathError::memberSegment(it.key()))))
                return found;
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i)
            if (auto found = pathOfNonFinite(value[i], KeyPathError::joined(path, KeyPathError::indexSegment(i))))
                return found;
    }
    return std::nullopt;
}

// The same text through the JSON value: slower, but its refusals name the key path.
std::string encodeThroughValue(const Project& project) {
    const Json::Value json = project.toJson();
    try {
        return Json::writePretty(json, indentWidth);
    } catch (const Json::EncodeError& error) {
        // Finding the culprit costs a second walk, so it is only done once the write has failed.
        if (auto path = pathOfNonFinite(json, "")) throw Json::EncodeError(*path + ": " + error.what());
        throw;
    }
}

}  // namespace

std::string encode(const Project& project) {
    try {
        return writeProjectText(project, indentWidth);
    } catch (const Json::EncodeError&) {
        // A refusal is rare: it is told again, with its key path, by the writer through the JSON value.
        return encodeThroughValue(project);
    }
}

// The parser refuses numbers beyond the double range (1e400), so what it returns can always be written again.
Project decode(std::string_view bytes) {
    if (auto project = readProjectText(bytes)) return std::move(*project);
    // Text the fast reader does not take, errors included, is read through the JSON value: its errors name
    // the key path.
    return Project::fromJson(Json::parse(bytes));
}

}  // namespace ProjectModel::ProjectFileFormat
