/*
 * Turns requests on nested and multicam clips into commands. Each function packs its arguments
 * into one fields record, wraps the record with makeCommand and returns the dispatcher's task
 * without awaiting it. Arguments are not checked here and the timeline is not read, so an empty id
 * set or an unknown id travels in the command as given.
 */
#include "OrvantaAPI/Facades/CompoundClipAPI.h"

#include "OrvantaAPI/Commands/CompoundMulticamSubtitleCommands.h"

namespace OrvantaAPI {

using CommandBus::CommandResult;
using CommandBus::makeCommand;
using Platform::Core::Task;

Task<CommandResult> CompoundClipAPI::createCompoundClip(std::set<Platform::Core::Uuid> clipIDs) {
    return dispatcher_.dispatch(makeCommand(CreateCompoundClipCommand({.clipIDs = std::move(clipIDs)})));
}

Task<CommandResult> CompoundClipAPI::flattenCompoundClip(Platform::Core::Uuid compoundClipID) {
    return dispatcher_.dispatch(makeCommand(FlattenCompoundClipCommand({.compoundClipID = compoundClipID})));
}

Task<CommandResult> MulticamAPI::createMulticamClip(std::vector<TimelineKit::MulticamAngle> angles,
                                                    Platform::Core::Uuid trackID, CoreMediaPlus::Rational at,
                                                    CoreMediaPlus::Rational duration) {
    CreateMulticamClipFields fields{.angleIDs = {},
                                    .angleNames = {},
                                    .angleSourceAssetIDs = {},
                                    .angleSourceIns = {},
                                    .angleSourceOuts = {},
                                    .trackID = trackID,
                                    .position = at,
                                    .duration = duration};
    // Each pass adds one entry to all five arrays, which keeps them equal in length and order;
    // skipping a push for one angle would pair later ids with the wrong source. Angles A and B
    // give angleIDs {A.id, B.id} and angleSourceIns {A.sourceIn, B.sourceIn}. No angles leaves
    // five empty arrays, and the command is still dispatched.
    for (const auto& angle : angles) {
        fields.angleIDs.push_back(angle.id);
        fields.angleNames.push_back(angle.name);
        fields.angleSourceAssetIDs.push_back(angle.sourceAssetID);
        fields.angleSourceIns.push_back(angle.sourceIn);
        fields.angleSourceOuts.push_back(angle.sourceOut);
    }
    return dispatcher_.dispatch(makeCommand(CreateMulticamClipCommand(std::move(fields))));
}

Task<CommandResult> MulticamAPI::switchAngle(Platform::Core::Uuid clipID, std::int64_t angleIndex,
                                             std::optional<CoreMediaPlus::Rational> at) {
    return dispatcher_.dispatch(
        makeCommand(SwitchAngleCommand({.clipID = clipID, .angleIndex = angleIndex, .atTime = std::move(at)})));
}

}  // namespace OrvantaAPI
