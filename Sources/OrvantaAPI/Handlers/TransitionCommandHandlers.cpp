/*
 * Applies the transition commands to one shared store, each execution returning the command that
 * reverses it: an add gives a removal, a removal gives an add, and a duration change gives itself
 * with the old value. Validation throws before anything is stored, and the add relies on it, as
 * its execution repeats none of the checks. Kinds travel in commands as text, so the parser and
 * the name writer must stay each other's inverse; both read the same direction table.
 */
#include "OrvantaAPI/Handlers/TransitionCommandHandlers.h"

#include <array>
#include <utility>

#include "OrvantaAPI/Handlers/HandlerChecks.h"
#include "OrvantaAPI/Wiring/CommandWiring.h"

namespace OrvantaAPI {

using CommandBus::AnyCommand;
using CommandBus::CommandError;
using EffectsEngine::TransitionDirection;
using EffectsEngine::TransitionInstance;
using EffectsEngine::TransitionType;
using Platform::Core::Task;
using Platform::Core::Uuid;

namespace {

// Lower case matters: the parser compares these with lowered text, and the name writer capitalises
// the first letter by arithmetic on 'a' to 'z'.
constexpr std::array<std::pair<std::string_view, TransitionDirection>, 4> directions = {{
    {"left", TransitionDirection::left},
    {"right", TransitionDirection::right},
    {"up", TransitionDirection::up},
    {"down", TransitionDirection::down},
}};

std::string lowerCased(std::string_view text) {
    std::string lowered(text);
    // Only ASCII letters change, whatever the locale; other bytes pass through as they are.
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

}  // namespace

TransitionType AddTransitionHandler::parseTransitionType(std::string_view name) {
    const std::string lowered = lowerCased(name);
    if (lowered == "crossdissolve" || lowered == "dissolve") return TransitionType::crossDissolve();
    if (lowered == "diptoblack") return TransitionType::dipToBlack();
    if (lowered == "diptowhite") return TransitionType::dipToWhite();
    constexpr std::array<std::pair<std::string_view, TransitionType (*)(TransitionDirection)>, 3> directed = {{
        {"wipe", &TransitionType::wipe},
        {"push", &TransitionType::push},
        {"slide", &TransitionType::slide},
    }};
    // A view, so that the substr calls below copy nothing; it stays valid because `lowered` lives
    // to the end of the function.
    const std::string_view text = lowered;
    for (const auto& [kind, make] : directed) {
        // No kind is the start of another, so at most one gets past this line. "pushUp" is lowered
        // to "pushup", and "push" leaves "up", a direction. "push" alone leaves an empty rest and
        // "pushupx" leaves "upx"; neither equals a direction, so both end as the cross dissolve
        // below.
        if (!text.starts_with(kind)) continue;
        for (const auto& [direction, value] : directions) {
            if (text.substr(kind.size()) == direction) return make(value);
        }
    }
    return TransitionType::crossDissolve();
}

void AddTransitionHandler::validate(const AddTransitionCommand& command) {
    const auto& duration = command->duration;
    // Zero passes this test on purpose, to be refused just below with a message of its own.
    if (!isRepresentableTime(duration) || duration < CoreMediaPlus::Rational::zero())
        throw CommandError::validationFailed("Invalid transition duration");
    // A transition of no length shows nothing, yet would hold the edit and keep a real one out.
    if (duration == CoreMediaPlus::Rational::zero())
        throw CommandError::validationFailed("A transition must be longer than zero");
    // A command without an id has nothing to clash with here; its id is drawn on execution.
    if (command->transitionID && store_.transition(*command->transitionID))
        throw CommandError::validationFailed("Transition already exists: " + command->transitionID->string());
    if (store_.transition(command->clipAID, command->clipBID))
        throw CommandError::validationFailed("A transition already exists between these clips");
    // Comes last, so a taken id or pair is reported ahead of clips that do not fit.
    if (timeline_) requireTransitionFits(*timeline_, media_, command->clipAID, command->clipBID, duration);
}

Task<AnyCommand> AddTransitionHandler::execute(const AddTransitionCommand& command) {
    // Settled once, so that the stored transition and the removal returned name the same id.
    const Uuid id = command->transitionID.value_or(Uuid::random());
    store_.add(TransitionInstance(id, parseTransitionType(command->transitionType), command->duration, command->clipAID,
                                  command->clipBID));
    co_return CommandBus::makeCommand(RemoveTransitionCommand({.transitionID = id}));
}

std::string RemoveTransitionHandler::transitionTypeString(const TransitionType& type) {
    // The undirected kinds return their whole name; the directed ones leave the switch to have
    // their direction appended. With no default label, a compiler that warns about unhandled
    // enumerators points here when a kind is added.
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
        break;
    }
    std::string name(type.caseName());
    for (const auto& [text, value] : directions) {
        // The table's values are distinct, so at most one row appends. For a wipe to the left, 'l'
        // - 'a' + 'A' gives 'L', then "eft" follows, making "wipeLeft".
        if (type.direction() == value) {
            name += static_cast<char>(text.front() - 'a' + 'A');
            name += text.substr(1);
        }
    }
    return name;
}

void RemoveTransitionHandler::validate(const RemoveTransitionCommand& command) {
    if (!store_.transition(command->transitionID)) throw CommandError::validationFailed("Transition not found");
}

Task<AnyCommand> RemoveTransitionHandler::execute(const RemoveTransitionCommand& command) {
    const auto removed = store_.remove(command->transitionID);
    if (!removed) throw CommandError::executionFailed("Transition not found");
    // Built wholly from the removed instance, since the command carries only its id. Keeping that
    // id lets other commands that name the transition still find it after an undo. Designated
    // initialisers must follow the order in which the fields are declared.
    co_return CommandBus::makeCommand(AddTransitionCommand({.clipAID = removed->clipAID(),
                                                            .clipBID = removed->clipBID(),
                                                            .transitionType = transitionTypeString(removed->type()),
                                                            .duration = removed->duration(),
                                                            .transitionID = removed->id()}));
}

void SetTransitionDurationHandler::validate(const SetTransitionDurationCommand& command) {
    // The command names only the transition, so its clips for the fit check come from the stored
    // instance.
    const auto transition = store_.transition(command->transitionID);
    if (!transition) throw CommandError::validationFailed("Transition not found");
    const auto& duration = command->duration;
    // Unlike the add, zero shares the message for negative values here.
    if (!isRepresentableTime(duration) || duration <= CoreMediaPlus::Rational::zero())
        throw CommandError::validationFailed("Invalid transition duration");
    if (timeline_) requireTransitionFits(*timeline_, media_, transition->clipAID(), transition->clipBID(), duration);
}

Task<AnyCommand> SetTransitionDurationHandler::execute(const SetTransitionDurationCommand& command) {
    // Replacing means removing and adding again under the same id. Nothing suspends between the
    // two, so other work on the same executor cannot find the transition missing.
    auto removed = store_.remove(command->transitionID);
    if (!removed) throw CommandError::executionFailed("Transition not found");
    // Read from the removed instance, before the new one is stored, as the value the undo
    // restores.
    const auto previous = removed->duration();
    store_.add(
        TransitionInstance(removed->id(), removed->type(), command->duration, removed->clipAID(), removed->clipBID()));
    co_return CommandBus::makeCommand(
        SetTransitionDurationCommand({.transitionID = command->transitionID, .duration = previous}));
}

// One wiring row per command; an added transition is checked against the timeline and the imported media.
constexpr CommandWiringRow transitionRows[] = {
    wire<AddTransitionHandler, transitionStoreOf, timelineLookupOf, importedMediaLengthsOf>(),
    wire<RemoveTransitionHandler, transitionStoreOf>(),
    wire<SetTransitionDurationHandler, transitionStoreOf, timelineLookupOf, importedMediaLengthsOf>(),
};

// The rows have static storage, so a group that refers to them stays valid as long as the program
// runs.
CommandGroup transitionCommands() { return transitionRows; }

}  // namespace OrvantaAPI
