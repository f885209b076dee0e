#pragma once
// Sends a reply — its head, then a MappedText body — on a non-blocking socket without copying the body: its
// pages are put into a pipe by reference (vmsplice) and moved from there into the socket (splice), so eight
// clients of one 18 MB text cost the kernel no copy of it on the way out, as a file sent from the page cache
// does not. A MappedText is never written again, not even after its last owner lets go (its pages are unmapped,
// never reused), so the socket may keep referring to them until the client has read them.
//
// Where pipes cannot be had or the kernel refuses to splice, the rest of the body is sent from memory as usual;
// a body of the reply's own (a string) is always sent from memory, so every reply goes out by the same road.
// Splicing into a socket whose client has gone raises SIGPIPE in the calling thread: call it only on a thread
// that blocks SIGPIPE (blockBrokenPipeSignal); the signal is then taken back, so none stays pending.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Core/MappedText.h"

namespace Platform::Net {

/// Blocks SIGPIPE for the calling thread (a thread of the server's own, before it serves).
void blockBrokenPipeSignal();

class SplicedReply {
public:
    SplicedReply(std::string head, std::shared_ptr<const Platform::Core::MappedText> body);
    /// A reply whose body is its own: sent from memory.
    SplicedReply(std::string head, std::string body);
    ~SplicedReply();
    SplicedReply(const SplicedReply&) = delete;
    SplicedReply& operator=(const SplicedReply&) = delete;

    enum class Progress {
        done,        ///< every byte is in the socket
        wouldBlock,  ///< the socket takes no more now: call again once it is writable
        failed       ///< the connection is broken (the client has gone): give up
    };
    /// Sends as much as the socket `fd` (non-blocking) takes now.
    Progress sendSome(int fd);

    /// Whether the body goes by reference so far (false once it has fallen back to copying).
    bool splicing() const { return !copying_; }
    /// Bytes of head and body the socket has taken so far.
    std::size_t bytesSent() const { return headSent_ + bodyTaken_ - inPipe_; }

private:
    bool openPipe();
    void closePipe();
    /// Leaves splicing for good: the bytes in the pipe are sent again from memory.
    void fallBackToCopying();

    std::string head_;
    std::shared_ptr<const Platform::Core::MappedText> body_;  ///< a shared body; null for one of its own
    std::string ownBody_;
    std::string_view bodyBytes_;  ///< the body sent, whichever holds it
    std::size_t headSent_ = 0;
    std::size_t bodyTaken_ = 0;  ///< body bytes put into the pipe (or sent, when copying)
    std::size_t inPipe_ = 0;     ///< of those, still in the pipe
    std::size_t pipeCapacity_ = 0;
    int pipe_[2] = {-1, -1};
    bool copying_ = false;
};

}  // namespace Platform::Net
