#pragma once
// BinItemData: one imported media item in the media bin: where the file is, where it came from, and what is
// known about it. Clips refer to it by `id` in `sourceAssetID`.
//
// JSON: {"id", "name", "relativePath", "originalPath", "importDate", and when known "proxyPath", "duration",
// "videoParams", "audioParams"}; an unknown value is left out, and a null or missing key reads as unknown.

#include "CoreMediaPlus/AudioParams.h"
#include "CoreMediaPlus/Rational.h"
#include "CoreMediaPlus/VideoParams.h"
#include "Platform/Core/Dates.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"

#include <optional>
#include <string>
#include <utility>

namespace ProjectModel {

struct BinItemData {
    /// Every field, in declaration order.
    BinItemData(Platform::Core::Uuid id, std::string name, std::string relativePath, std::string originalPath,
                std::optional<std::string> proxyPath, std::optional<CoreMediaPlus::Rational> duration,
                std::optional<CoreMediaPlus::VideoParams> videoParams,
                std::optional<CoreMediaPlus::AudioParams> audioParams, Platform::Core::Dates::TimePoint importDate)
        : id(id),
          name(std::move(name)),
          relativePath(std::move(relativePath)),
          originalPath(std::move(originalPath)),
          proxyPath(std::move(proxyPath)),
          duration(duration),
          videoParams(videoParams),
          audioParams(audioParams),
          importDate(importDate) {}

    /// An item with no proxy, duration or stream parameters known.
    BinItemData(Platform::Core::Uuid id, std::string name, std::string relativePath, std::string originalPath,
                Platform::Core::Dates::TimePoint importDate)
        : BinItemData(id, std::move(name), std::move(relativePath), std::move(originalPath), std::nullopt, std::nullopt,
                      std::nullopt, std::nullopt, importDate) {}

    Platform::Core::Uuid id;
    std::string name;
    std::string relativePath;
    std::string originalPath;  ///< where the media was imported from
    std::optional<std::string> proxyPath;
    std::optional<CoreMediaPlus::Rational> duration;
    std::optional<CoreMediaPlus::VideoParams> videoParams;
    std::optional<CoreMediaPlus::AudioParams> audioParams;
    Platform::Core::Dates::TimePoint importDate;

    /// The path the item names its file by: where it was imported from, else (an item a list or document named
    /// relative to itself) the relative path; empty when neither is known.
    const std::string& namedPath() const { return originalPath.empty() ? relativePath : originalPath; }

    friend bool operator==(const BinItemData&, const BinItemData&) = default;

    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError` naming the key path of the offending value.
    static BinItemData fromJson(const Platform::Core::Json::Value& json);
};

}  // namespace ProjectModel
