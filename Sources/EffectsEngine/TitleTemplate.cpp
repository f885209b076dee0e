/*
 * Builds title values from presets and converts them to and from one flat JSON object. Each preset
 * starts from presetBase, which fills the shared look and the matched font, and then sets its own
 * placement and effects; makeTemplate picks a preset by enum value. toJson and fromJson have to
 * name the same keys, since the reader throws on a missing one, and the colour helpers on both
 * sides derive four keys from one prefix.
 */
#include "EffectsEngine/TitleTemplate.h"

#include <nlohmann/json.hpp>

#include "Platform/Text/FontMatching.h"

namespace EffectsEngine {

namespace Json = Platform::Core::Json;

namespace {

// What the three presets share: white text in the requested preset font, untransformed and opaque.
TitleTemplate presetBase(std::string text, double fontSize) {
    TitleTemplate t;
    t.text = std::move(text);
    // The request is resolved when the preset is built, so the template stores the matched family,
    // and toJson later writes that name and not the request.
    t.font = Platform::Text::matchedFontFamily(TitleTemplate::presetFontRequest);
    t.fontSize = fontSize;
    t.color = {1, 1, 1, 1};
    t.scale = 1;
    t.rotation = 0;
    t.opacity = 1;
    return t;
}

// Appends one channel letter to the prefix, so "color" gives "colorR", "colorG", "colorB" and
// "colorA". readColor uses the same four suffixes; change them together.
void writeColor(Json::Value& json, std::string_view prefix, const TitleColor& color) {
    const std::string p(prefix);
    json[p + "R"] = color.r;
    json[p + "G"] = color.g;
    json[p + "B"] = color.b;
    json[p + "A"] = color.a;
}

TitleColor readColor(const Json::Value& json, std::string_view prefix) {
    const std::string p(prefix);
    TitleColor color;
    color.r = Json::doubleAt(json, p + "R");
    color.g = Json::doubleAt(json, p + "G");
    color.b = Json::doubleAt(json, p + "B");
    color.a = Json::doubleAt(json, p + "A");
    return color;
}

}  // namespace

TitleTemplate TitleTemplate::lowerThird(std::string text) {
    TitleTemplate t = presetBase(std::move(text), 36);
    // The other two presets leave this optional empty, which toJson records as "hasBgColor" false
    // with no "bgColor" keys.
    t.backgroundColor = TitleColor{0, 0, 0, 0.6};
    t.position = {0.05, 0.15};
    t.alignment = TextAlignment::left;
    t.shadowEnabled = true;
    t.shadowOffset = {1, -1};
    t.shadowBlur = 3;
    // The outline is off, yet its colour and width still matter: both are written to JSON and take
    // part in operator==.
    t.outlineEnabled = false;
    t.outlineColor = {0, 0, 0, 1};
    t.outlineWidth = 2;
    return t;
}

TitleTemplate TitleTemplate::centerTitle(std::string text) {
    TitleTemplate t = presetBase(std::move(text), 72);
    t.position = {0.5, 0.5};
    t.alignment = TextAlignment::center;
    t.shadowEnabled = true;
    t.shadowOffset = {2, -2};
    t.shadowBlur = 6;
    t.outlineEnabled = true;
    t.outlineColor = {0, 0, 0, 0.8};
    t.outlineWidth = 2;
    return t;
}

TitleTemplate TitleTemplate::creditsCrawl(std::string text) {
    TitleTemplate t = presetBase(std::move(text), 28);
    t.position = {0.5, 0};
    t.alignment = TextAlignment::center;
    t.shadowEnabled = false;
    t.shadowOffset = {2, -2};
    t.shadowBlur = 4;
    t.outlineEnabled = false;
    t.outlineColor = {0, 0, 0, 1};
    t.outlineWidth = 2;
    return t;
}

// The last preset leaves the switch and shares the final return, so a value outside the
// enumerators also yields a template instead of running off the end.
TitleTemplate makeTemplate(TitlePreset preset, std::string text) {
    switch (preset) {
    case TitlePreset::lowerThird:
        return TitleTemplate::lowerThird(std::move(text));
    case TitlePreset::centerTitle:
        return TitleTemplate::centerTitle(std::move(text));
    case TitlePreset::creditsCrawl:
        break;
    }
    return TitleTemplate::creditsCrawl(std::move(text));
}

TitleTemplate TitleTemplate::withText(std::string newText) const {
    // Copying the whole value first means that a field added later is carried over without a
    // change here.
    TitleTemplate copy = *this;
    copy.text = std::move(newText);
    return copy;
}

Json::Value TitleTemplate::toJson() const {
    Json::Value json = Json::Value::object();
    json["text"] = text;
    json["font"] = font;
    json["fontSize"] = fontSize;
    writeColor(json, "color", color);
    // Written in both cases because fromJson requires the flag; the four colour keys follow only
    // when there is a colour.
    json["hasBgColor"] = backgroundColor.has_value();
    if (backgroundColor) writeColor(json, "bgColor", *backgroundColor);
    json["positionX"] = position.x;
    json["positionY"] = position.y;
    json["alignment"] = CoreMediaPlus::enumToJson(alignment);
    json["scale"] = scale;
    json["rotation"] = rotation;
    json["opacity"] = opacity;
    json["shadowEnabled"] = shadowEnabled;
    json["shadowOffsetW"] = shadowOffset.width;
    json["shadowOffsetH"] = shadowOffset.height;
    json["shadowBlur"] = shadowBlur;
    json["outlineEnabled"] = outlineEnabled;
    writeColor(json, "outlineColor", outlineColor);
    json["outlineWidth"] = outlineWidth;
    return json;
}

TitleTemplate TitleTemplate::fromJson(const Json::Value& json) {
    Json::requireObject(json);
    TitleTemplate t;
    t.text = Json::stringAt(json, "text");
    // The stored family is taken as it is, with no new font matching, so reading back gives the
    // same name that was written.
    t.font = Json::stringAt(json, "font");
    t.fontSize = Json::doubleAt(json, "fontSize");
    t.color = readColor(json, "color");
    // With the flag false the background stays empty even if "bgColor" keys are present; with it
    // true, all four are required.
    if (Json::boolAt(json, "hasBgColor")) t.backgroundColor = readColor(json, "bgColor");
    t.position = {Json::doubleAt(json, "positionX"), Json::doubleAt(json, "positionY")};
    t.alignment = CoreMediaPlus::enumFromJson<TextAlignment>(Json::requireKey(json, "alignment"));
    t.scale = Json::doubleAt(json, "scale");
    t.rotation = Json::doubleAt(json, "rotation");
    t.opacity = Json::doubleAt(json, "opacity");
    t.shadowEnabled = Json::boolAt(json, "shadowEnabled");
    t.shadowOffset = {Json::doubleAt(json, "shadowOffsetW"), Json::doubleAt(json, "shadowOffsetH")};
    t.shadowBlur = Json::doubleAt(json, "shadowBlur");
    t.outlineEnabled = Json::boolAt(json, "outlineEnabled");
    t.outlineColor = readColor(json, "outlineColor");
    t.outlineWidth = Json::doubleAt(json, "outlineWidth");
    return t;
}

}  // namespace EffectsEngine
