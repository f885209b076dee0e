#include "Platform/Net/SplicedReply.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace Platform::Net {

namespace {

// Room for a megabyte at a time, the most an unprivileged process may ask by default; fewer calls per reply.
constexpr int wantedPipeCapacity = 1 << 20;

sigset_t brokenPipe() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

// Takes back the SIGPIPE that splicing into a closed connection left pending on this thread (none when the
// process ignores the signal).
void takeBackBrokenPipeSignal() {
    const sigset_t set = brokenPipe();
    const timespec now{0, 0};
    while (::sigtimedwait(&set, nullptr, &now) == SIGPIPE) {
    }
}

bool isTransient(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

void blockBrokenPipeSignal() {
    const sigset_t set = brokenPipe();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

SplicedReply::SplicedReply(std::string head, std::shared_ptr<const Platform::Core::MappedText> body)
    : head_(std::move(head)), body_(std::move(body)), bodyBytes_(body_ ? body_->view() : std::string_view()) {}

SplicedReply::SplicedReply(std::string head, std::string body)
    : head_(std::move(head)), ownBody_(std::move(body)), bodyBytes_(ownBody_), copying_(true) {}

SplicedReply::~SplicedReply() { closePipe(); }

bool SplicedReply::openPipe() {
    if (::pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    ::fcntl(pipe_[1], F_SETPIPE_SZ, wantedPipeCapacity);  // advice: the default room works too
    const int capacity = ::fcntl(pipe_[1], F_GETPIPE_SZ);
    if (capacity <= 0) {
        closePipe();
        return false;
    }
    pipeCapacity_ = static_cast<std::size_t>(capacity);
    return true;
}

void SplicedReply::closePipe() {
    for (int& end : pipe_) {
        if (end >= 0) ::close(end);
        end = -1;
    }
}

void SplicedReply::fallBackToCopying() {
    // What is in the pipe only refers to the body's pages: dropped with it, and sent again from memory.
    bodyTaken_ -= inPipe_;
    inPipe_ = 0;
    closePipe();
    copying_ = true;
}

SplicedReply::Progress SplicedReply::sendSome(int fd) {
    const std::size_t bodySize = bodyBytes_.size();
    for (;;) {
        if (headSent_ < head_.size()) {
            // The head waits for the body's first bytes, so that both leave in the same segment.
            const int more = bodySize > 0 ? MSG_MORE : 0;
            const auto sent = ::send(fd, head_.data() + headSent_, head_.size() - headSent_, MSG_NOSIGNAL | more);
            if (sent < 0) {
                if (errno == EINTR) continue;
                return isTransient(errno) ? Progress::wouldBlock : Progress::failed;
            }
            headSent_ += static_cast<std::size_t>(sent);
            continue;
        }
        if (bodyTaken_ == bodySize && inPipe_ == 0) return Progress::done;
        if (copying_) {
            const auto sent = ::send(fd, bodyBytes_.data() + bodyTaken_, bodySize - bodyTaken_, MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EINTR) continue;
                return isTransient(errno) ? Progress::wouldBlock : Progress::failed;
            }
            bodyTaken_ += static_cast<std::size_t>(sent);
            continue;
        }
        if (inPipe_ == 0) {
            if (pipe_[0] < 0 && !openPipe()) {
                copying_ = true;
                continue;
            }
            iovec pages{const_cast<char*>(bodyBytes_.data() + bodyTaken_),
                        std::min(bodySize - bodyTaken_, pipeCapacity_)};
            const auto taken = ::vmsplice(pipe_[1], &pages, 1, SPLICE_F_NONBLOCK);
            if (taken <= 0) {
                if (taken < 0 && errno == EINTR) continue;
                fallBackToCopying();  // an empty pipe that takes nothing: splicing is not to be had here
                continue;
            }
            bodyTaken_ += static_cast<std::size_t>(taken);
            inPipe_ = static_cast<std::size_t>(taken);
        }
        const unsigned more = bodyTaken_ < bodySize ? SPLICE_F_MORE : 0;
        const auto moved = ::splice(pipe_[0], nullptr, fd, nullptr, inPipe_, SPLICE_F_NONBLOCK | SPLICE_F_MOVE | more);
        if (moved < 0) {
            const int error = errno;
            if (error == EINTR) continue;
            if (isTransient(error)) return Progress::wouldBlock;
            if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
                fallBackToCopying();  // a socket the kernel does not splice into
                continue;
            }
            takeBackBrokenPipeSignal();
            return Progress::failed;
        }
        if (moved == 0) return Progress::failed;
        inPipe_ -= static_cast<std::size_t>(moved);
    }
}

}  // namespace Platform::Net
