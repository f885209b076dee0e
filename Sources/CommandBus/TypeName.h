#pragma once
// The bare name of a C++ type for messages: "SplitClipCommand" rather than
// "OrvantaAPI::Commands::SplitClipCommand" (namespaces and enclosing classes are dropped; template
// arguments are kept as written by the compiler).

#include <string>
#include <typeinfo>

namespace CommandBus {

std::string bareTypeName(const std::type_info& type);

}  // namespace CommandBus
