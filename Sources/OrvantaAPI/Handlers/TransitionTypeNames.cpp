/*
 * Converts transition kinds to their command names and back, without keeping state.
 * AddTransitionHandler and RemoveTransitionHandler carry the same rules as static members, so a
 * new kind or spelling has to be entered in both places for them to agree.
 */
#include "OrvantaAPI/Handlers/TransitionTypeNames.h"

#include <array>
#include <utility>

namespace OrvantaAPI {

using EffectsEngine::TransitionDirection;
using EffectsEngine::TransitionType;

namespace {

// Read in both directions: the parser looks up the text, the name writer the value.
constexpr std::array<std::pair<std::string_view, TransitionDirection>, 4> directions = {{
    {"left", TransitionDirection::left},
    {"right", TransitionDirection::right},
    {"up", TransitionDirection::up},
    {"down", TransitionDirection::down},
}};

std::string lowerCased(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

}  // namespace

TransitionType parseTransitionType(std::string_view name) {
    const std::string lowered = lowerCased(name);
    if (lowered == "crossdissolve" || lowered == "dissolve") return TransitionType::crossDissolve();
    if (lowered == "diptoblack") return TransitionType::dipToBlack();
    if (lowered == "diptowhite") return TransitionType::dipToWhite();
    // Each row pairs a prefix with the factory that takes the direction, so another directed kind
    // needs only a row here to be parsed.
    constexpr std::array<std::pair<std::string_view, TransitionType (*)(TransitionDirection)>, 3> directed = {{
        {"wipe", &TransitionType::wipe},
        {"push", &TransitionType::push},
        {"slide", &TransitionType::slide},
    }};
    const std::string_view text = lowered;
    for (const auto& [kind, make] : directed) {
        if (!text.starts_with(kind)) continue;
        for (const auto& [direction, value] : directions) {
            // The whole rest must match: "slideDown" leaves "down" and gives a slide, while
            // "slide-down" leaves "-down" and falls through to the cross dissolve.
            if (text.substr(kind.size()) == direction) return make(value);
        }
    }
    return TransitionType::crossDissolve();
}

std::string transitionTypeString(const TransitionType& type) {
    switch (type.kind()) {
    case TransitionType::Kind::crossDissolve:
        return "crossDissolve";
    case TransitionType::Kind::dipToBlack:
        return "dipToBlack";
    case TransitionType::Kind::dipToWhite:
        return "dipToWhite";
    case TransitionType::Kind::wipe:
    case TransitionType::Kind::push:
    case TransitionType::Kind::slide:
        // Only directed kinds reach the code after the switch.
        break;
    }
    std::string name(type.caseName());
    for (const auto& [text, value] : directions) {
        if (type.direction() == value) {
            // Capitalises the first letter, so that "up" after "push" gives "pushUp"; the parser
            // lowers it again.
            name += static_cast<char>(text.front() - 'a' + 'A');
            name += text.substr(1);
        }
    }
    return name;
}

}  // namespace OrvantaAPI
