#pragma once
// MediaBinModel: one folder of the media bin, holding media items and further folders to any depth. The
// project's root folder is its `bin`.
//
// JSON: {"name", "items": [...], "subfolders": [<MediaBinModel>, ...]}.

#include "Platform/Core/Json.h"
#include "ProjectModel/BinItemData.h"

#include <string>
#include <utility>
#include <vector>

namespace ProjectModel {

struct MediaBinModel {
    MediaBinModel(std::string name, std::vector<BinItemData> items, std::vector<MediaBinModel> subfolders)
        : name(std::move(name)), items(std::move(items)), subfolders(std::move(subfolders)) {}

    std::string name;
    std::vector<BinItemData> items;
    std::vector<MediaBinModel> subfolders;

    friend bool operator==(const MediaBinModel&, const MediaBinModel&) = default;

    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError` naming the key path of the offending value.
    static MediaBinModel fromJson(const Platform::Core::Json::Value& json);
};

}  // namespace ProjectModel
