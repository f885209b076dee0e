/*
 * Gets a readable type name by demangling the runtime's name and cutting everything before its
 * last top-level "::".
 */
#include "CommandBus/TypeName.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace CommandBus {
namespace {

std::string demangled(const char* mangled) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     &std::free);
    // A name that cannot be demangled is passed on as it is.
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

// Position just after the last "::" outside template arguments and parentheses, or 0.
std::size_t startOfLastComponent(const std::string& name) {
    std::size_t start = 0;
    int depth = 0;
    // Stopping one short keeps name[i + 1] in range. For "A::B<C::D>" the first "::" sets start to
    // 3, the second lies at depth 1 and is skipped, which leaves "B<C::D>".
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        char c = name[i];
        if (c == '<' || c == '(') ++depth;
        else if (c == '>' || c == ')') --depth;
        else if (depth == 0 && c == ':' && name[i + 1] == ':') {
            start = i + 2;
            ++i;
        }
    }
    return start;
}

}  // namespace

std::string bareTypeName(const std::type_info& type) {
    std::string name = demangled(type.name());
    return name.substr(startOfLastComponent(name));
}

}  // namespace CommandBus
