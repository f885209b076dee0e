/*
 * Turns subtitle edits into commands for the dispatcher and answers reads from the timeline model.
 * Each edit fills a command's fields and returns the result of dispatching it; the model is not
 * written here. Ids for new tracks and cues are drawn before the dispatch and travel inside the
 * command. The SubRip output and the cue lookup share one search by track id, whose null result
 * becomes an empty answer or no file. The import parses its file first and then sends the whole
 * content as a single command.
 */
#include "OrvantaAPI/Facades/SubtitleAPI.h"

#include "CoreMediaPlus/NamedEnum.h"
#include "CommandBus/CommandError.h"
#include "OrvantaAPI/Commands/CompoundMulticamSubtitleCommands.h"
#include "TimelineKit/SubtitleCueRecord.h"
#include "Platform/Core/MainExecutor.h"

namespace OrvantaAPI {

using CommandBus::CommandResult;
using CommandBus::makeCommand;
using CoreMediaPlus::Rational;
using Platform::Core::Task;
using Platform::Core::Uuid;
using TimelineKit::SubtitleStyle;

SubtitleAPI::SubtitleAPI(CommandBus::CommandDispatcher& dispatcher, TimelineKit::TimelineModel& timeline)
    : dispatcher_(dispatcher), timeline_(timeline) {}

Task<CommandResult> SubtitleAPI::addSubtitleTrack(std::string name, Uuid* newTrackID) {
    const Uuid trackID = Uuid::random();
    // Written before the dispatch, so the caller receives an id even if the command is then
    // refused; the result tells whether the track was really added.
    if (newTrackID) *newTrackID = trackID;
    return dispatcher_.dispatch(makeCommand(AddSubtitleTrackCommand({.name = std::move(name), .trackID = trackID})));
}

Task<CommandResult> SubtitleAPI::removeSubtitleTrack(Uuid trackID) {
    return dispatcher_.dispatch(makeCommand(RemoveSubtitleTrackCommand({.trackID = trackID})));
}

Task<CommandResult> SubtitleAPI::addSubtitleCue(Uuid trackID, std::string text, Rational startTime, Rational endTime,
                                                SubtitleStyle style, Uuid* newCueID) {
    const Uuid cueID = Uuid::random();
    if (newCueID) *newCueID = cueID;
    const auto& background = style.backgroundColor;
    // The command carries plain fields in place of the style object: colours are split into
    // channels, and position and alignment go as the raw values of their enums. The four
    // background channels are set together, or all left empty when the style has no background.
    AddSubtitleCueFields fields{
        .trackID = trackID,
        .text = std::move(text),
        .startTime = startTime,
        .endTime = endTime,
        .fontName = style.fontName,
        .fontSize = style.fontSize,
        .textColorR = style.textColor.r,
        .textColorG = style.textColor.g,
        .textColorB = style.textColor.b,
        .textColorA = style.textColor.a,
        .bgColorR = background ? std::optional(background->r) : std::nullopt,
        .bgColorG = background ? std::optional(background->g) : std::nullopt,
        .bgColorB = background ? std::optional(background->b) : std::nullopt,
        .bgColorA = background ? std::optional(background->a) : std::nullopt,
        .position = std::string(CoreMediaPlus::rawValue(style.position)),
        .alignment = std::string(CoreMediaPlus::rawValue(style.alignment)),
        .isBold = style.isBold,
        .isItalic = style.isItalic,
        .cueID = cueID,
    };
    return dispatcher_.dispatch(makeCommand(AddSubtitleCueCommand(std::move(fields))));
}

Task<CommandResult> SubtitleAPI::removeSubtitleCue(Uuid trackID, Uuid cueID) {
    return dispatcher_.dispatch(makeCommand(RemoveSubtitleCueCommand({.trackID = trackID, .cueID = cueID})));
}

Task<CommandResult> SubtitleAPI::updateSubtitleCue(Uuid trackID, Uuid cueID, std::optional<std::string> text,
                                                   std::optional<Rational> startTime, std::optional<Rational> endTime,
                                                   std::optional<SubtitleStyle> style) {
    UpdateSubtitleCueFields fields{};
    fields.trackID = trackID;
    fields.cueID = cueID;
    // An empty string still counts as a new text; nullopt is what leaves the cue's text alone.
    fields.text = std::move(text);
    fields.startTime = startTime;
    fields.endTime = endTime;
    // The font, text colour, placement, bold and italic of a given style are all sent, not just
    // those that differ from the cue's. To change the size alone, a caller passes the cue's
    // current style with that one value altered.
    if (style) {
        fields.fontName = style->fontName;
        fields.fontSize = style->fontSize;
        fields.textColorR = style->textColor.r;
        fields.textColorG = style->textColor.g;
        fields.textColorB = style->textColor.b;
        fields.textColorA = style->textColor.a;
        if (const auto& background = style->backgroundColor) {
            fields.bgColorR = background->r;
            fields.bgColorG = background->g;
            fields.bgColorB = background->b;
            fields.bgColorA = background->a;
        }
        fields.positionValue = std::string(CoreMediaPlus::rawValue(style->position));
        fields.alignmentValue = std::string(CoreMediaPlus::rawValue(style->alignment));
        fields.isBold = style->isBold;
        fields.isItalic = style->isItalic;
    }
    return dispatcher_.dispatch(makeCommand(UpdateSubtitleCueCommand(std::move(fields))));
}

Task<CommandBus::CommandResult> SubtitleAPI::importSRT(std::filesystem::path from, std::optional<Uuid> trackID) {
    // Read and decode everything before the first change, so a bad file adds nothing.
    const auto cues = srt_.importSRT(from);
    // The dispatcher and timeline are used on the main executor, so the coroutine moves there
    // before it builds and sends the command.
    co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());
    // Without a track id a fresh one is drawn and a name goes with it: importing talk.en.srt names
    // the track talk.en, as stem drops the last extension alone. With an id given, no name is
    // sent.
    ImportSubtitlesFields fields{.trackID = trackID.value_or(Uuid::random()),
                                 .newTrackName = trackID ? std::nullopt : std::optional(from.stem().string())};
    fields.cues.reserve(cues.size());
    for (const auto& cue : cues) fields.cues.push_back(TimelineKit::subtitleCueRecord(cue));
    // Copied now because `fields` is moved into the command on the next step, while the id is
    // still needed for the answer.
    const Uuid target = fields.trackID;
    // The track and its cues are one step of the history: one undo takes the whole import back.
    const auto result = co_await dispatcher_.dispatch(makeCommand(ImportSubtitlesCommand(std::move(fields))));
    // The awaited dispatch may resume elsewhere; this hop keeps the promise to finish on the main
    // executor, for a failure as well as a success.
    co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());
    if (result.isFailure()) co_return result;
    co_return CommandBus::CommandResult::successWithValue(target);
}

std::shared_ptr<TimelineKit::SubtitleTrackModel> SubtitleAPI::track(const Uuid& trackID) const {
    for (const auto& track : timeline_.subtitleTracks())
        if (track->id() == trackID) return track;
    return nullptr;
}

void SubtitleAPI::exportSRT(const Uuid& trackID, const std::filesystem::path& to) const {
    if (const auto found = track(trackID)) srt_.exportSRT(found->sortedCues(), to);
}

std::string SubtitleAPI::formatSRT(const Uuid& trackID) const {
    // The shared pointer keeps the track alive while its cues are sorted and formatted.
    const auto found = track(trackID);
    return found ? srt_.formatSRT(found->sortedCues()) : std::string();
}

std::optional<TimelineKit::SubtitleCue> SubtitleAPI::cue(const Rational& at, const Uuid& trackID) const {
    const auto found = track(trackID);
    // An unknown track and a time without a cue both give nullopt, so the answer alone does not
    // tell them apart. A cue from 2 to 4 is found at 2 but not at 4.
    return found ? found->cue(at) : std::nullopt;
}

}  // namespace OrvantaAPI
