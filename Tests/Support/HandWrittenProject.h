#pragma once
// A project file written by hand, as a file from another program or an older editor would come: one video track
// with clips A [0, 2) and B [2, 4), A with a brightness effect keyframed from 0 to 1; a subtitle track with two cues;
// two markers; a dissolve from A to B; two bin items whose files are not there. Tests set one value of it at a time.
#include <nlohmann/json.hpp>

#include <string>

namespace TestSupport {

inline constexpr const char* handWrittenProject = R"({
  "version": 1, "id": "0A000000-0000-4000-8000-000000000001", "name": "Hostile",
  "createdAt": "2025-03-14T09:26:53Z", "modifiedAt": "2025-03-14T09:26:53Z",
  "settings": {"videoParams": {"width": 1920, "height": 1080, "pixelFormat": "bgra8Unorm", "colorSpace": "rec709"},
               "audioParams": {"sampleRate": 48000, "channelCount": 2, "bitDepth": 32}, "frameRate": [24, 1]},
  "sequences": [{
    "id": "5E000000-0000-4000-8000-000000000001", "name": "Main",
    "tracks": [
      {"id": "7A000000-0000-4000-8000-000000000001", "name": "V1", "trackType": "video",
       "isMuted": false, "isLocked": false, "clips": [
        {"id": "C1000000-0000-4000-8000-00000000000A", "sourceAssetID": "B1000000-0000-4000-8000-000000000001",
         "startTime": [0, 1], "sourceIn": [0, 1], "sourceOut": [2, 1], "speed": [1, 1], "isEnabled": true,
         "volume": 1, "opacity": 1, "position": [0, 0], "scale": [1, 1], "rotation": 0,
         "effects": [{"id": "EF000000-0000-4000-8000-000000000001", "effectID": "builtin.brightness",
                      "name": "Brightness", "isEnabled": true,
                      "parameters": {"brightness": {"float": {"_0": 0.5}}},
                      "keyframes": {"brightness": [
                        {"time": [0, 1], "value": {"float": {"_0": 0}}, "interpolation": "linear"},
                        {"time": [1, 1], "value": {"float": {"_0": 1}}, "interpolation": "linear"}]}}]},
        {"id": "C1000000-0000-4000-8000-00000000000B", "sourceAssetID": "B1000000-0000-4000-8000-000000000002",
         "startTime": [2, 1], "sourceIn": [2, 1], "sourceOut": [4, 1], "speed": [1, 1], "isEnabled": true,
         "volume": 1, "opacity": 1, "position": [0, 0], "scale": [1, 1], "rotation": 0, "effects": []}]},
      {"id": "7A000000-0000-4000-8000-000000000002", "name": "Subtitles", "trackType": "subtitle",
       "isMuted": false, "isLocked": false, "clips": [], "cues": [
        {"id": "CE000000-0000-4000-8000-000000000001", "text": "One", "startTime": [1, 1], "endTime": [2, 1],
         "style": {"fontName": "Sans", "fontSize": 24, "textColor": {"r": 1, "g": 1, "b": 1, "a": 1},
                   "position": "bottom", "alignment": "center", "isBold": false, "isItalic": false}},
        {"id": "CE000000-0000-4000-8000-000000000002", "text": "Two", "startTime": [3, 1], "endTime": [4, 1],
         "style": {"fontName": "Sans", "fontSize": 24, "textColor": {"r": 1, "g": 1, "b": 1, "a": 1},
                   "position": "bottom", "alignment": "center", "isBold": false, "isItalic": false}}]}],
    "markers": [
      {"id": "3A000000-0000-4000-8000-000000000001", "name": "In", "time": [1, 1], "color": "red", "notes": ""},
      {"id": "3A000000-0000-4000-8000-000000000002", "name": "Out", "time": [3, 1], "color": "blue", "notes": ""}],
    "transitions": [
      {"id": "70000000-0000-4000-8000-000000000001", "kind": "crossDissolve", "duration": [1, 2],
       "clipAID": "C1000000-0000-4000-8000-00000000000A", "clipBID": "C1000000-0000-4000-8000-00000000000B"}]}],
  "bin": {"name": "Media", "subfolders": [], "items": [
    {"id": "B1000000-0000-4000-8000-000000000001", "name": "a.mov", "relativePath": "a.mov",
     "originalPath": "/nonexistent/a.mov", "importDate": "2025-03-14T09:00:00Z"},
    {"id": "B1000000-0000-4000-8000-000000000002", "name": "b.mov", "relativePath": "b.mov",
     "originalPath": "/nonexistent/b.mov", "importDate": "2025-03-14T09:00:00Z"}]},
  "metadata": {"author": "", "description": "", "tags": [], "customFields": {}}
})";

/// The hand-written project with the value at the JSON pointer `pointer` replaced by (or set to) the JSON text
/// `value`.
inline nlohmann::json handWrittenProjectWith(const std::string& pointer, const std::string& value) {
    nlohmann::json document = nlohmann::json::parse(handWrittenProject);
    document[nlohmann::json::json_pointer(pointer)] = nlohmann::json::parse(value);
    return document;
}

}  // namespace TestSupport
