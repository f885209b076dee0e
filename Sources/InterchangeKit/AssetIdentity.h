#pragma once
// Asset ids for media named by an interchange file: name-based UUIDs (version 5, SHA-1) in one fixed
// namespace of ours, so the same reference gives the same id in every run and every file, and
// different references do not collide. The name hashed is built from the parts that identify the
// media (an EDL reel and source file, an FCPXML asset's name and source), each part followed by a
// NUL byte so that no two part lists hash the same bytes.

#include <initializer_list>
#include <string_view>

#include "Platform/Core/Uuid.h"

namespace InterchangeKit {

/// The namespace every derived asset id lives in: 6F1C3A52-8E0D-4B7A-9C41-2D5E8F6A0B13.
const Platform::Core::Uuid& interchangeAssetNamespace();

/// RFC 4122 version-5 UUID of `name` in `space`.
Platform::Core::Uuid nameBasedUuid(const Platform::Core::Uuid& space, std::string_view name);

/// The asset id for media identified by `parts`, in the interchange namespace.
Platform::Core::Uuid derivedAssetID(std::initializer_list<std::string_view> parts);

}  // namespace InterchangeKit
