/*
 * Copies a subtitle cue field by field between its live form and its stored record, in either
 * direction. Both directions share the colour helpers and one enumeration conversion, and the id
 * is carried over, so a cue rebuilt from a record keeps its identity.
 */
#include "TimelineKit/SubtitleCueRecord.h"

#include <optional>

namespace TimelineKit {

namespace {

using ProjectModel::SubtitleStyleData;

ProjectModel::SubtitleColorData colorRecord(const SubtitleColor& color) { return {color.r, color.g, color.b, color.a}; }
SubtitleColor liveColor(const ProjectModel::SubtitleColorData& color) { return {color.r, color.g, color.b, color.a}; }

// The two enumerations have the same cases in the same order; they meet through their names.
template <class To, class From>
To sameCase(From value) {
    // The result is dereferenced unchecked, so each case of one enumeration needs a case with the
    // same raw value in the other; add or rename cases on both sides together.
    return *CoreMediaPlus::fromRawValue<To>(CoreMediaPlus::rawValue(value));
}

}  // namespace

ProjectModel::SubtitleCueData subtitleCueRecord(const SubtitleCue& cue) {
    const SubtitleStyle& style = cue.style;
    // Stays empty when the style has no background, which keeps "none" distinct from any colour.
    std::optional<ProjectModel::SubtitleColorData> background;
    if (style.backgroundColor) background = colorRecord(*style.backgroundColor);
    // The values are matched to the record's fields by position, so their order here must follow
    // the declarations.
    return {cue.id, cue.text, cue.startTime, cue.endTime,
            SubtitleStyleData{style.fontName, style.fontSize, colorRecord(style.textColor), background,
                              sameCase<SubtitleStyleData::Position>(style.position),
                              sameCase<SubtitleStyleData::Alignment>(style.alignment), style.isBold, style.isItalic}};
}

SubtitleCue liveSubtitleCue(const ProjectModel::SubtitleCueData& record) {
    const SubtitleStyleData& style = record.style;
    std::optional<SubtitleColor> background;
    if (style.backgroundColor) background = liveColor(*style.backgroundColor);
    return SubtitleCue(record.id, record.text, record.startTime, record.endTime,
                       SubtitleStyle(style.fontName, style.fontSize, liveColor(style.textColor), background,
                                     sameCase<SubtitlePosition>(style.position),
                                     sameCase<SubtitleAlignment>(style.alignment), style.isBold, style.isItalic));
}

}  // namespace TimelineKit
