// One WebSocket message from a collaboration peer, as a site receives it: the bytes go through a fresh
// session's receive path (reading, the peer checks, the clock), and on their own through the envelope
// reader. An envelope that reads writes and reads again to the same text; anything else is a decode error.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "CollaborationKit/SyncSession.h"
#include "CollaborationKit/TimelineOperation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CollaborationKit::SyncSession session(CollaborationKit::Uuid::random());
    std::size_t delivered = 0;
    session.onRemoteOperation = [&delivered](const CollaborationKit::OperationEnvelope&) { ++delivered; };
    session.handleReceivedData(bytes);
    if (delivered + session.refusedCount() > 1) std::abort();

    CollaborationKit::OperationEnvelope envelope;
    try {
        envelope = CollaborationKit::decodeEnvelope(bytes);
    } catch (const Platform::Core::Json::DecodeError&) {
        return 0;
    }
    const std::string text = CollaborationKit::encodeEnvelope(envelope);
    if (CollaborationKit::encodeEnvelope(CollaborationKit::decodeEnvelope(text)) != text) std::abort();
    return 0;
}
