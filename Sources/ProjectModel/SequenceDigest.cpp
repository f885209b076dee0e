/*
 * Reduces a sequence's stored content to one SHA-256 value by writing its fields, in a fixed
 * order, into a buffered hash writer. sequenceContentDigest walks the tracks, markers, transitions
 * and nested clip lists, with a helper for each record that is digested field by field. No field
 * names are written for those, so the order of calls is part of the result: moving one changes the
 * digest. Counts, lengths and presence flags keep neighbouring fields from running together.
 * finish must come last, and once.
 */
#include "ProjectModel/SequenceDigest.h"

#include "ProjectModel/Sequence.h"

#include <openssl/evp.h>

#include <bit>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ProjectModel {

namespace {

// A field added to one of these records must be digested below: these sizes make the build say so.
static_assert(sizeof(ClipData) == 256, "ClipData changed: digest its new field in SequenceDigest.cpp");
// These sizes include the standard library's own string, vector and optional, so another library
// can trip the checks with no field changed.
static_assert(sizeof(TrackData) == 192, "TrackData changed: digest its new field in SequenceDigest.cpp");
static_assert(sizeof(TransitionData) == 80, "TransitionData changed: digest its new field in SequenceDigest.cpp");
static_assert(sizeof(Sequence) == 192, "Sequence changed: digest its new field in SequenceDigest.cpp");

/// SHA-256 over fields appended to a buffer, handed to OpenSSL a block of many fields at a time (one call per
/// field would cost more than the hashing).
class DigestWriter {
public:
    DigestWriter() : context_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
        // The null test comes first, so a failed allocation never reaches the init call. If this
        // throws, context_ is already built and frees what it holds.
        if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
        buffer_.reserve(capacity);
    }

    void bytes(const void* data, std::size_t size) {
        // Flushing first keeps the bytes in call order. With 65,530 bytes waiting, a 16-byte value
        // would make 65,546, over the limit of 65,536, so the buffer goes out and the value starts
        // the next block.
        if (buffer_.size() + size > capacity) flush();
        // A piece larger than the whole buffer goes straight to the hash; the flush above has
        // already sent what came before it.
        if (size > capacity) {
            update(data, size);
            return;
        }
        buffer_.append(static_cast<const char*>(data), size);
    }
    template <class Scalar>
    void scalar(Scalar value) {
        // Takes the value's bytes in the machine's own order, so digests are comparable only
        // between machines of the same endianness.
        bytes(&value, sizeof value);
    }
    void integer(std::int64_t value) { scalar(value); }
    void count(std::size_t value) { scalar(static_cast<std::uint64_t>(value)); }
    void flag(bool value) { scalar(static_cast<std::uint8_t>(value)); }
    // Since -0.0 == 0.0 holds, both zeros become +0 here; a NaN fails the test and keeps its own
    // bits.
    void number(double value) { scalar(std::bit_cast<std::uint64_t>(value == 0.0 ? 0.0 : value)); }
    void uuid(const Platform::Core::Uuid& id) { bytes(id.bytes().data(), id.bytes().size()); }
    void rational(const CoreMediaPlus::Rational& value) {
        integer(value.numerator());
        integer(value.denominator());
    }
    // The length separates neighbours: "ab" then "c" goes in as 2ab1c and "a" then "bc" as 1a2bc,
    // where bare text would be abc for both.
    void text(std::string_view value) {
        count(value.size());
        bytes(value.data(), value.size());
    }
    /// A JSON value as compact text; never throws for what it holds (a non-finite number is written as null,
    /// text that is not UTF-8 with replacements: neither can be saved anyway).
    void json(const Platform::Core::Json::Value& value) {
        text(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    template <class Value, class Digest>
    void optional(const std::optional<Value>& value, Digest&& digest) {
        // Absent writes a single 0 byte; a present but empty list writes 1 and then a zero count,
        // so the two differ.
        flag(value.has_value());
        if (value) digest(*value);
    }
    template <class Record>
    void jsonList(const std::vector<Record>& records) {
        count(records.size());
        for (const Record& record : records) json(record.toJson());
    }

    SequenceDigest finish() {
        // Without this flush the bytes still waiting in the buffer would be missing from the
        // digest. Finalising ends the context's run, so nothing may be written afterwards.
        flush();
        SequenceDigest digest{};
        unsigned int size = 0;
        if (EVP_DigestFinal_ex(context_.get(), digest.data(), &size) != 1 || size != digest.size())
            throw std::bad_alloc();
        return digest;
    }

private:
    static constexpr std::size_t capacity = 64 * 1024;

    void flush() {
        update(buffer_.data(), buffer_.size());
        buffer_.clear();
    }
    void update(const void* data, std::size_t size) {
        if (size && EVP_DigestUpdate(context_.get(), data, size) != 1) throw std::bad_alloc();
    }

    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context_;
    std::string buffer_;
};

void digestClip(DigestWriter& out, const ClipData& clip) {
    out.uuid(clip.id);
    out.uuid(clip.sourceAssetID);
    out.rational(clip.startTime);
    out.rational(clip.sourceIn);
    out.rational(clip.sourceOut);
    out.rational(clip.speed);
    out.flag(clip.isEnabled);
    out.jsonList(clip.effects);
    out.number(clip.volume);
    out.number(clip.opacity);
    out.number(clip.position.x);
    out.number(clip.position.y);
    out.number(clip.scale.x);
    out.number(clip.scale.y);
    out.number(clip.rotation);
    out.optional(clip.speedRamp, [&](const CoreMediaPlus::TimeRemapCurve& ramp) { out.json(ramp.toJson()); });
    out.optional(clip.colorGrade, [&](const std::string& grade) { out.text(grade); });
}

void digestTrack(DigestWriter& out, const TrackData& track) {
    out.uuid(track.id);
    out.text(track.name);
    // The enumerator's number is digested, not its name, so renumbering the enumeration changes
    // digests.
    out.integer(static_cast<std::int64_t>(track.trackType));
    out.count(track.clips.size());
    for (const ClipData& clip : track.clips) digestClip(out, clip);
    out.flag(track.isMuted);
    out.flag(track.isLocked);
    // Three states stay apart: absent is the byte 0, false is 1 then 0, true is 1 then 1.
    out.optional(track.isSolo, [&](bool solo) { out.flag(solo); });
    out.optional(track.volume, [&](double volume) { out.number(volume); });
    out.optional(track.pan, [&](double pan) { out.number(pan); });
    out.optional(track.audioEffects, [&](const auto& effects) { out.jsonList(effects); });
    out.optional(track.cues, [&](const auto& cues) { out.jsonList(cues); });
    out.optional(track.isSoundMuted, [&](bool muted) { out.flag(muted); });
}

void digestTransition(DigestWriter& out, const TransitionData& transition) {
    out.uuid(transition.id);
    out.integer(static_cast<std::int64_t>(transition.kind));
    out.optional(transition.direction,
                 [&](TransitionData::Direction direction) { out.integer(static_cast<std::int64_t>(direction)); });
    out.rational(transition.duration);
    out.uuid(transition.clipAID);
    out.uuid(transition.clipBID);
}

}  // namespace

SequenceDigest sequenceContentDigest(const Sequence& sequence) {
    DigestWriter out;
    out.count(sequence.tracks.size());
    for (const TrackData& track : sequence.tracks) digestTrack(out, track);
    out.jsonList(sequence.markers);
    out.optional(sequence.transitions, [&](const std::vector<TransitionData>& transitions) {
        out.count(transitions.size());
        for (const TransitionData& transition : transitions) digestTransition(out, transition);
    });
    // Compound and multicam clips go in through their own toJson, so a field added there counts
    // once toJson writes it; the size checks above do not cover those two records.
    out.optional(sequence.compoundClips,
                 [&](const std::vector<CompoundClipData>& compounds) { out.jsonList(compounds); });
    out.optional(sequence.multicamClips,
                 [&](const std::vector<MulticamClipData>& multicams) { out.jsonList(multicams); });
    return out.finish();
}

}  // namespace ProjectModel
