#pragma once
// CompoundClipData: a compound clip as stored with the sequence whose placeholder clip shows it (that clip's
// `sourceAssetID` is this record's `id`): its name, the placeholder's id and the whole nested sequence, which may
// hold compound and multicam clips of its own.
//
// JSON: {"id", "name", "parentClipID" (left out when none), "sequence": {a sequence}}.

#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"
#include "ProjectModel/Sequence.h"

#include <optional>
#include <string>

namespace ProjectModel {

struct CompoundClipData {
    Platform::Core::Uuid id;
    std::string name;
    std::optional<Platform::Core::Uuid> parentClipID;
    Sequence sequence;

    friend bool operator==(const CompoundClipData&, const CompoundClipData&) = default;

    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError` naming the key path of the offending value.
    static CompoundClipData fromJson(const Platform::Core::Json::Value& json);
};

}  // namespace ProjectModel
