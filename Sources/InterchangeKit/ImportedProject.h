#pragma once
// InterchangeKit::ImportedAsset and the other records of an FCPXML file. Not MediaManager::ImportedAsset (a media
// file the editor probed): `toProject` turns each of these into a media-bin item, whose file a load probes into one.
//
// The records an FCPXML document is read into, mirroring what the file holds: the project with its
// format, its tracks of clips, gaps and transitions as they lie on the timeline, and the asset
// resources. `toProject` turns them into a persisted project with one sequence.
//
// Conversion: the markers become the sequence's markers (standard blue, to-do red, completed green,
// chapter orange); each track becomes a track record of its clips (transitions and items without an asset
// reference are left out; a track left empty is dropped), each clip at its offset and as long as its
// duration, playing its source from `start` at its speed (see RetimedClip.h); clips that overlap on one
// track are spread over further tracks (TrackLayering.h). Every asset becomes one media-bin item: its id derived
// from the asset's name and source (so "r2" of two documents are two assets, and one asset keeps its id
// across imports), its name, its source as a local path (a "file:" URL decoded; a relative source as
// the relative path, for finding it beside the document) and its duration when known.
// Clips of an asset refer to that id and play their `start` counted from the asset's own `start` (the
// media's start timecode: the file's first frame), unless it lies before that; a reference that names no asset (a
// compound or multicam clip) gets an id of its own and no bin item. The frame rate is 1 / frameDuration, 24 when
// unusable.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CoreMediaPlus/Enumerations.h"
#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Uuid.h"
#include "ProjectModel/Project.h"

namespace InterchangeKit {

/// A project holding one imported sequence: the given format and rate, the media bin "Media" of `items`.
ProjectModel::Project projectOfImport(const std::string& name, std::int64_t width, std::int64_t height,
                                      const CoreMediaPlus::Rational& frameRate, ProjectModel::Sequence sequence,
                                      std::vector<ProjectModel::BinItemData> items);

struct ImportedClip {
    std::string assetRef;              ///< resource id the clip plays ("r2"); empty for gaps and transitions
    std::string name;                  ///< "Gap" for a gap; the transition's name or "Transition"
    CoreMediaPlus::Rational offset;    ///< position on the timeline, seconds
    CoreMediaPlus::Rational start;     ///< first source time used, seconds
    CoreMediaPlus::Rational duration;  ///< length on the timeline, seconds
    std::int64_t lane = 0;             ///< 0 primary storyline, > 0 above it, < 0 below
    bool isEnabled = true;
    bool isTransition = false;
    std::optional<std::string> transitionName{};
    /// Source seconds played per timeline second (a conform rate or a retiming); 1 normally.
    CoreMediaPlus::Rational speed{1, 1};
};

/// A marker on the timeline: FCPXML's to-do and completed markers and chapter markers keep their kind as a colour.
struct ImportedMarker {
    enum class Kind { standard, toDo, completed, chapter };
    std::string name;
    CoreMediaPlus::Rational time;  ///< timeline position, seconds
    Kind kind = Kind::standard;
    std::string note;
};

struct ImportedTrack {
    std::string name;  ///< "V1", "V2", "A1" …
    CoreMediaPlus::TrackType trackType = CoreMediaPlus::TrackType::video;
    std::vector<ImportedClip> clips;  ///< by offset
};

struct ImportedAsset {
    std::string id;  ///< resource id ("r2")
    std::string name;
    std::string src;  ///< as written: the asset's `src`, or its original media representation's
    CoreMediaPlus::Rational start;
    CoreMediaPlus::Rational duration;
    bool hasVideo = false;
    bool hasAudio = false;
};

struct ImportedProject {
    std::string name;
    std::int64_t formatWidth = 1920;
    std::int64_t formatHeight = 1080;
    CoreMediaPlus::Rational frameDuration{1, 24};
    std::vector<ImportedTrack> tracks;
    std::vector<ImportedAsset> assets;
    std::vector<ImportedMarker> markers;    ///< by time
    bool dropFrame = false;                 ///< the sequence counts drop-frame timecode ("DF")
    CoreMediaPlus::Rational timecodeStart;  ///< the sequence's tcStart
    /// What was read but not imported (titles, captions, further projects …), one line each.
    std::vector<std::string> diagnostics;

    ProjectModel::Project toProject() const;
    /// The frame rate `toProject` uses.
    CoreMediaPlus::Rational frameRate() const;
    /// The bin-item and source asset id of an asset.
    static Platform::Core::Uuid assetID(const ImportedAsset& asset);
};

}  // namespace InterchangeKit
