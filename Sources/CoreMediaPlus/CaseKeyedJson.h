#pragma once
// The JSON form shared by the tagged values ParameterValue and ParameterDescriptor: an object with exactly one
// key, the case name, whose value is an object holding the case's payload under its labels ("_0" for a single
// unlabelled value). Keys that are not case names are ignored when looking for the case.

#include "Platform/Core/Json.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace CoreMediaPlus::detail {

/// {caseName: payload}.
Platform::Core::Json::Value caseKeyedJson(std::string_view caseName, Platform::Core::Json::Value payload);

/// The index in `caseNames` of the one case key of `json`. Throws `DecodeError`: typeMismatch for a value that is
/// not an object, and typeMismatch "Invalid number of keys found, expected one." when no case key or several are
/// present.
std::size_t singleCaseIndex(const Platform::Core::Json::Value& json, std::span<const std::string_view> caseNames);

}  // namespace CoreMediaPlus::detail
