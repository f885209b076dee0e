/*
 * Turns a clip's colour grading graph into JSON, as a value or as compact text, and builds the
 * graph again from either. On the way out the node tree is walked recursively and each node
 * becomes an object whose "kind" string records its concrete class; on the way in that string
 * picks the class to construct. LUT tables travel as base64 of raw floats instead of number
 * arrays. The reading side checks sizes, domains, ids and nesting as it goes and throws a
 * DecodeError at the first value it refuses, so a caller gets a whole graph or none. Writer and
 * reader share no state, only the key and kind names, which have to change together.
 */
#include "OrvantaAPI/Persistence/ColorGradeCoding.h"

#include <bit>
#include <cstring>

#include <nlohmann/json.hpp>

#include "CoreMediaPlus/Enumerations.h"
#include "OrvantaAPI/Stores/ColorGradingStore.h"

namespace OrvantaAPI {

namespace Json = Platform::Core::Json;
using EffectsEngine::ColorNode;
using Platform::Core::Uuid;

namespace {

// The table functions copy floats to and from bytes without swapping, so a big-endian build would
// exchange unreadable tables; it fails to compile instead.
static_assert(std::endian::native == std::endian::little, "stored LUT tables are little-endian floats");

// Bounds the recursion of nodeFromJson, so a deeply nested document ends in an error and not in an
// exhausted stack. The root is depth 0 and depth 64 still passes, which allows 65 levels.
constexpr int maximumNesting = 64;

// Returns the error for the caller to throw, which keeps `throw` visible at each place where
// reading stops.
Json::DecodeError corrupted(const std::string& what) {
    return Json::DecodeError(Json::DecodeError::Kind::dataCorrupted, "colorGrade: " + what);
}

// Flattens the rows to r, g, b in sequence, 12 bytes a row: two rows give six floats, 24 bytes
// before encoding.
std::string tableToBase64(const std::vector<EffectsEngine::LUTEntry>& rows) {
    std::vector<float> floats;
    floats.reserve(rows.size() * 3);
    for (const auto& row : rows) floats.insert(floats.end(), {row.r, row.g, row.b});
    return Json::base64Encode(std::span(reinterpret_cast<const std::uint8_t*>(floats.data()), floats.size() * 4));
}

// `rows` comes from the declared size, and the decoded bytes must match it exactly. The comparison
// precedes the allocation, so a short text cannot claim a large table. Zero rows require zero
// bytes.
std::vector<EffectsEngine::LUTEntry> tableFromBase64(const Json::Value& value, std::size_t rows) {
    const auto bytes = Json::base64Decode(Json::readString(value));
    if (!bytes || bytes->size() != rows * 12) throw corrupted("a LUT table does not hold the rows its size declares");
    std::vector<EffectsEngine::LUTEntry> table(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        float rgb[3];
        // The byte buffer promises no alignment for float, hence a copy instead of a cast pointer.
        std::memcpy(rgb, bytes->data() + i * 12, 12);
        table[i] = {rgb[0], rgb[1], rgb[2]};
    }
    return table;
}

Json::Value triple(const std::array<float, 3>& values) { return Json::Value::array({values[0], values[1], values[2]}); }

std::array<float, 3> readTriple(const Json::Value& value) {
    const auto& array = Json::requireArray(value);
    if (array.size() != 3) throw corrupted("a domain needs three numbers");
    return {float(Json::readDouble(array[0])), float(Json::readDouble(array[1])), float(Json::readDouble(array[2]))};
}

Json::Value lutToJson(const EffectsEngine::LUTData& lut) {
    Json::Value json = Json::Value::object();
    json["size"] = lut.size;
    json["title"] = lut.title;
    json["domainMin"] = triple(lut.domain.minimum);
    json["domainMax"] = triple(lut.domain.maximum);
    json["entries"] = tableToBase64(lut.entries);
    json["shaperSize"] = lut.shaperSize;
    json["shaperDomainMin"] = triple(lut.shaperDomain.minimum);
    json["shaperDomainMax"] = triple(lut.shaperDomain.maximum);
    json["shaper"] = tableToBase64(lut.shaper);
    return json;
}

// Both sizes are checked before anything is computed from them, since they determine how many rows
// the tables must hold.
EffectsEngine::LUTData lutFromJson(const Json::Value& json) {
    EffectsEngine::LUTData lut;
    lut.size = Json::int64At(json, "size");
    lut.shaperSize = Json::int64At(json, "shaperSize");
    // Size 0 means the cube is absent. A present one needs at least 2 points per axis; 1 is
    // refused.
    const bool cubeOK = lut.size == 0 || (lut.size >= 2 && lut.size <= EffectsEngine::LUTData::maximumCubeSize);
    const bool shaperOK =
        lut.shaperSize == 0 || (lut.shaperSize >= 2 && lut.shaperSize <= EffectsEngine::LUTData::maximumShaperSize);
    // Either table may be missing, but not both.
    if (!cubeOK || !shaperOK || (lut.size == 0 && lut.shaperSize == 0)) throw corrupted("a LUT size out of range");
    lut.title = Json::stringAt(json, "title");
    lut.domain = {readTriple(Json::requireKey(json, "domainMin")), readTriple(Json::requireKey(json, "domainMax"))};
    lut.shaperDomain = {readTriple(Json::requireKey(json, "shaperDomainMin")),
                        readTriple(Json::requireKey(json, "shaperDomainMax"))};
    // Both domains are checked, even the one whose table is absent. The negated comparison also
    // refuses NaN, which `minimum >= maximum` would let through.
    for (const auto* domain : {&lut.domain, &lut.shaperDomain}) {
        for (std::size_t k = 0; k < 3; ++k) {
            if (!(domain->minimum[k] < domain->maximum[k])) throw corrupted("a LUT domain is empty");
        }
    }
    // The cube holds size³ rows: size 2 needs 8 rows, or 96 bytes. The range check above keeps
    // this product small enough not to overflow. The shaper is one-dimensional, so its size is its
    // row count.
    lut.entries = tableFromBase64(Json::requireKey(json, "entries"), std::size_t(lut.size * lut.size * lut.size));
    lut.shaper = tableFromBase64(Json::requireKey(json, "shaper"), std::size_t(lut.shaperSize));
    return lut;
}

Json::Value parametersToJson(const CoreMediaPlus::ParameterValues& parameters) {
    Json::Value json = Json::Value::object();
    // The names come from the same collection, so each lookup finds a value to dereference.
    for (const auto& name : parameters.allKeys()) json[name] = parameters.get(name)->toJson();
    return json;
}

CoreMediaPlus::ParameterValues parametersFromJson(const Json::Value& json) {
    CoreMediaPlus::ParameterValues parameters;
    for (const auto& [name, value] : Json::requireObject(json).items())
        parameters.set(name, CoreMediaPlus::ParameterValue::fromJson(value));
    return parameters;
}

// Writes the fields common to all nodes first, then those of the concrete class, found by
// dynamic_cast. Child lists keep their order.
Json::Value nodeToJson(const ColorNode& node) {
    Json::Value json = Json::Value::object();
    json["id"] = node.id().string();
    json["name"] = node.name();
    json["isEnabled"] = node.isEnabled();
    const auto listJson = [](const ColorNode::Children& nodes) {
        Json::Value list = Json::Value::array();
        for (const auto& child : nodes) list.push_back(nodeToJson(*child));
        return list;
    };
    if (const auto* serial = dynamic_cast<const EffectsEngine::SerialNode*>(&node)) {
        json["kind"] = "serial";
        json["children"] = listJson(serial->children());
    } else if (const auto* parallel = dynamic_cast<const EffectsEngine::ParallelNode*>(&node)) {
        json["kind"] = "parallel";
        json["blendMode"] = CoreMediaPlus::enumToJson(parallel->blendMode());
        json["layers"] = listJson(parallel->layers());
    } else if (const auto* effect = dynamic_cast<const EffectsEngine::EffectNode*>(&node)) {
        // Written once for the four effect kinds; the casts below only settle the kind.
        json["parameters"] = parametersToJson(effect->effectParameters());
        if (dynamic_cast<const EffectsEngine::ColorWheelNode*>(&node)) {
            json["kind"] = "colorWheels";
        } else if (dynamic_cast<const EffectsEngine::CurvesNode*>(&node)) {
            json["kind"] = "curves";
        } else if (const auto* filter = dynamic_cast<const EffectsEngine::FilterNode*>(&node)) {
            // A FilterNode is stored under one of two kinds: with a LUT the whole table is
            // embedded and no filter name is written, otherwise only the name is.
            if (filter->lut()) {
                json["kind"] = "lut";
                json["lut"] = lutToJson(filter->lut()->lutData());
            } else {
                json["kind"] = "filter";
                json["filterName"] = filter->effect() ? filter->effect()->filterName() : std::string();
            }
        }
    }
    return json;
}

// `depth` is this node's distance from the root; each child list is read with depth + 1.
std::shared_ptr<ColorNode> nodeFromJson(const Json::Value& json, int depth) {
    if (depth > maximumNesting) throw corrupted("nodes nested too deep");
    Json::requireObject(json);
    const auto id = Uuid::parse(Json::stringAt(json, "id"));
    if (!id) throw corrupted("a node id is not a UUID");
    std::string name = Json::stringAt(json, "name");
    const bool enabled = Json::boolAt(json, "isEnabled");
    const std::string kind = Json::stringAt(json, "kind");
    const auto listFrom = [depth](const Json::Value& list) {
        ColorNode::Children nodes;
        for (const auto& child : Json::requireArray(list)) nodes.push_back(nodeFromJson(child, depth + 1));
        return nodes;
    };
    // Deferred in a lambda because serial and parallel nodes carry no "parameters" key; only the
    // effect kinds call it.
    const auto parameters = [&json] { return parametersFromJson(Json::requireKey(json, "parameters")); };
    if (kind == "serial")
        return std::make_shared<EffectsEngine::SerialNode>(*id, std::move(name), enabled,
                                                           listFrom(Json::requireKey(json, "children")));
    if (kind == "parallel")
        return std::make_shared<EffectsEngine::ParallelNode>(
            *id, std::move(name), enabled,
            CoreMediaPlus::enumFromJson<CoreMediaPlus::BlendMode>(Json::requireKey(json, "blendMode")),
            listFrom(Json::requireKey(json, "layers")));
    if (kind == "colorWheels")
        return std::make_shared<EffectsEngine::ColorWheelNode>(*id, std::move(name), enabled, parameters());
    if (kind == "curves")
        return std::make_shared<EffectsEngine::CurvesNode>(*id, std::move(name), enabled, parameters());
    if (kind == "filter")
        return std::make_shared<EffectsEngine::FilterNode>(
            *id, std::move(name), enabled, EffectsEngine::CIFilterEffect::named(Json::stringAt(json, "filterName"), {}),
            parameters());
    if (kind == "lut")
        return EffectsEngine::FilterNode::forLUT(
            *id, std::move(name), enabled,
            std::make_shared<const EffectsEngine::LUTEffect>(lutFromJson(Json::requireKey(json, "lut"))), parameters());
    throw corrupted("unknown node kind");
}

}  // namespace

Json::Value colorGradeToJson(const EffectsEngine::ColorGradingGraph& graph) {
    Json::Value json = Json::Value::object();
    json["isEnabled"] = graph.isEnabled();
    if (graph.root()) json["root"] = nodeToJson(*graph.root());
    return json;
}

EffectsEngine::ColorGradingGraph colorGradeFromJson(const Json::Value& json) {
    Json::requireObject(json);
    EffectsEngine::ColorGradingGraph graph;
    graph.setEnabled(Json::boolAt(json, "isEnabled"));
    // A graph without a root is written without the key; reading takes a missing key and an
    // explicit null alike and leaves the root unset.
    if (const auto* root = Json::optionalKey(json, "root"); root && !root->is_null())
        graph.setRoot(nodeFromJson(*root, 0));
    return graph;
}

std::string colorGradeToText(const EffectsEngine::ColorGradingGraph& graph) {
    return Json::writeCompact(colorGradeToJson(graph));
}

EffectsEngine::ColorGradingGraph colorGradeFromText(std::string_view text) {
    return colorGradeFromJson(Json::parse(text));
}

// An empty string means the clip has no graph. A graph that exists but has no root still gives a
// JSON object, so the two cases stay distinct. Check for the empty string before passing the
// result to colorGradeFromText, as it is not JSON.
std::string storedColorGrade(const ColorGradingStore& grades, const Uuid& clipID) {
    const auto graph = grades.existingGraph(clipID);
    return graph ? colorGradeToText(*graph) : std::string();
}

}  // namespace OrvantaAPI
