// Commands from outside: the first byte chooses the form. Either a command envelope as the journal and
// the collaboration layer carry it ({"typeIdentifier", "payload": base64 JSON}), or a "/commands" body
// ({"type": ..., fields...}) turned into an envelope as the remote-control route does. Either decodes to
// a registered command or throws a decode error; a decoded command encodes and decodes again.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "CommandBus/CommandRegistry.h"
#include "CommandBus/CommandSerializer.h"
#include "OrvantaAPI/Commands/EditingCommands.h"
#include "OrvantaAPI/Commands/EffectCommands.h"
#include "OrvantaAPI/Commands/PlaybackCommands.h"
#include "OrvantaAPI/Commands/ProjectCommands.h"
#include "OrvantaAPI/Commands/CompoundMulticamSubtitleCommands.h"
#include "Platform/Core/Json.h"

namespace {

namespace Json = Platform::Core::Json;
namespace CommandSerializer = CommandBus::CommandSerializer;

// The record types the engine enters into its registry (the command wiring's lists).
bool registerRecordTypes() {
    auto& registry = CommandBus::CommandRegistry::shared();
    registry.registerType<OrvantaAPI::AddClipCommand>();
    registry.registerType<OrvantaAPI::MoveClipCommand>();
    registry.registerType<OrvantaAPI::TrimClipCommand>();
    registry.registerType<OrvantaAPI::SplitClipCommand>();
    registry.registerType<OrvantaAPI::DeleteClipCommand>();
    registry.registerType<OrvantaAPI::AddTrackCommand>();
    registry.registerType<OrvantaAPI::RemoveTrackCommand>();
    registry.registerType<OrvantaAPI::InsertEditCommand>();
    registry.registerType<OrvantaAPI::OverwriteEditCommand>();
    registry.registerType<OrvantaAPI::RippleDeleteCommand>();
    registry.registerType<OrvantaAPI::RippleTrimCommand>();
    registry.registerType<OrvantaAPI::RollTrimCommand>();
    registry.registerType<OrvantaAPI::SlipCommand>();
    registry.registerType<OrvantaAPI::SlideCommand>();
    registry.registerType<OrvantaAPI::BladeAllCommand>();
    registry.registerType<OrvantaAPI::SpeedChangeCommand>();
    registry.registerType<OrvantaAPI::AppendAtEndCommand>();
    registry.registerType<OrvantaAPI::PlaceOnTopCommand>();
    registry.registerType<OrvantaAPI::RippleOverwriteCommand>();
    registry.registerType<OrvantaAPI::FitToFillCommand>();
    registry.registerType<OrvantaAPI::ReplaceEditCommand>();
    registry.registerType<OrvantaAPI::AddMarkerCommand>();
    registry.registerType<OrvantaAPI::RemoveMarkerCommand>();
    registry.registerType<OrvantaAPI::AddEffectCommand>();
    registry.registerType<OrvantaAPI::RemoveEffectCommand>();
    registry.registerType<OrvantaAPI::SetEffectParameterCommand>();
    registry.registerType<OrvantaAPI::ToggleEffectCommand>();
    registry.registerType<OrvantaAPI::MoveEffectCommand>();
    registry.registerType<OrvantaAPI::AddKeyframeCommand>();
    registry.registerType<OrvantaAPI::RemoveKeyframeCommand>();
    registry.registerType<OrvantaAPI::AddTransitionCommand>();
    registry.registerType<OrvantaAPI::RemoveTransitionCommand>();
    registry.registerType<OrvantaAPI::PlayCommand>();
    registry.registerType<OrvantaAPI::PauseCommand>();
    registry.registerType<OrvantaAPI::StopCommand>();
    registry.registerType<OrvantaAPI::SeekCommand>();
    registry.registerType<OrvantaAPI::StepForwardCommand>();
    registry.registerType<OrvantaAPI::StepBackwardCommand>();
    registry.registerType<OrvantaAPI::SaveProjectCommand>();
    registry.registerType<OrvantaAPI::LoadProjectCommand>();
    registry.registerType<OrvantaAPI::ExportCommand>();
    registry.registerType<OrvantaAPI::CreateCompoundClipCommand>();
    registry.registerType<OrvantaAPI::FlattenCompoundClipCommand>();
    registry.registerType<OrvantaAPI::CreateMulticamClipCommand>();
    registry.registerType<OrvantaAPI::SwitchAngleCommand>();
    registry.registerType<OrvantaAPI::AddSubtitleTrackCommand>();
    registry.registerType<OrvantaAPI::RemoveSubtitleTrackCommand>();
    registry.registerType<OrvantaAPI::AddSubtitleCueCommand>();
    registry.registerType<OrvantaAPI::RemoveSubtitleCueCommand>();
    registry.registerType<OrvantaAPI::UpdateSubtitleCueCommand>();
    return true;
}

std::string envelopeFromBody(std::string_view body) {
    Json::Value object = Json::parse(body);
    const std::string type = Json::stringAt(object, "type");
    object.erase("type");
    const Json::Value envelope{{"typeIdentifier", type},
                               {"payload", Json::base64Encode(CommandSerializer::writeJson(object))}};
    return CommandSerializer::writeJson(envelope);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = registerRecordTypes();
    (void)registered;
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    CommandBus::AnyCommand command;
    try {
        command = CommandSerializer::decode(data[0] & 1 ? envelopeFromBody(input) : std::string(input));
    } catch (const std::exception&) {
        return 0;
    }
    // A command that was read is written and read again without complaint.
    const std::string text = CommandSerializer::encode(*command);
    if (CommandSerializer::encode(*CommandSerializer::decode(text)) != text) std::abort();
    return 0;
}
