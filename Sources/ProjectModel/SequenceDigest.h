#pragma once
// SequenceDigest: a SHA-256 of what a sequence stores besides its id and name — its tracks with their clips,
// effects, cues and mixer settings, its markers and its transitions — so that the editor can tell whether that
// content is still what it was without keeping a copy of it (about 420 B a clip).
//
// Contents that compare equal give equal digests (a zero is digested as +0 whatever its sign); any stored field
// that differs gives another digest, but for a collision of SHA-256. Every variable-length part is digested with
// its length first, so no two different contents share a byte stream. The records a sequence holds by the
// thousand (tracks, clips, transitions) are digested field by field; the rarer parts (effects, speed ramps,
// markers, cues, audio effects) as their compact JSON text.
#include <array>
#include <cstdint>

namespace ProjectModel {

struct Sequence;

using SequenceDigest = std::array<std::uint8_t, 32>;

/// The digest of `sequence`'s tracks, markers and transitions (its id and name are not part of it).
SequenceDigest sequenceContentDigest(const Sequence& sequence);

}  // namespace ProjectModel
