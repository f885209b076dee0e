// Sending a reply whose body goes into the socket by reference: the bytes a client reads, the path taken, and a
// connection that cannot send any more.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "Platform/Net/SplicedReply.h"

namespace {

using Platform::Core::MappedText;
using Platform::Net::SplicedReply;

/// Both ends of one TCP connection on 127.0.0.1; the server's end non-blocking, as the server's sockets are.
struct LoopbackPair {
    LoopbackPair() {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen");
        client = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot connect");
        server = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        ::fcntl(server, F_SETFL, ::fcntl(server, F_GETFL) | O_NONBLOCK);
    }
    ~LoopbackPair() {
        if (server >= 0) ::close(server);
        ::close(client);
    }
    LoopbackPair(const LoopbackPair&) = delete;
    LoopbackPair& operator=(const LoopbackPair&) = delete;

    int server = -1;
    int client = -1;
};

/// Sends the whole reply, waiting whenever the socket is full; the closing of the server's end tells the
/// client that it has all.
SplicedReply::Progress sendWhole(SplicedReply& reply, LoopbackPair& pair) {
    for (;;) {
        const auto progress = reply.sendSome(pair.server);
        if (progress != SplicedReply::Progress::wouldBlock) {
            ::close(pair.server);
            pair.server = -1;
            return progress;
        }
        pollfd writable{pair.server, POLLOUT, 0};
        ::poll(&writable, 1, -1);
    }
}

std::string readAll(int fd, std::size_t piece) {
    std::string out;
    std::string buffer(piece, '\0');
    for (;;) {
        const auto got = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (got <= 0) return out;
        out.append(buffer, 0, static_cast<std::size_t>(got));
    }
}

// The client reads the head and then the body byte for byte, however the body's size falls against the pipe's
// room (a megabyte) and however slowly the client reads; and the body went by reference all the way.
TEST(SplicedReply, TheClientReadsTheHeadThenTheBody) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1} << 20, (std::size_t{1} << 20) + 1,
                                   (std::size_t{5} << 20) + 3}) {
        for (const std::size_t piece : {std::size_t{777}, std::size_t{1} << 20}) {
            std::string body(size, ' ');
            for (std::size_t i = 0; i < size; ++i) body[i] = char('A' + (i * 31 + i / 4096) % 26);
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n";
            LoopbackPair pair;
            SplicedReply reply(head, MappedText::copyOf(body));
            std::string received;
            std::thread client([&] { received = readAll(pair.client, piece); });
            EXPECT_EQ(sendWhole(reply, pair), SplicedReply::Progress::done);
            client.join();
            EXPECT_TRUE(received == head + body)
                << size << " bytes read " << piece << " at a time: " << received.size();
            EXPECT_TRUE(reply.splicing()) << "sent from memory instead of by reference";
        }
    }
}

// A connection that takes no more bytes (its sending side shut) fails the reply on the spot. Splicing into it
// raises SIGPIPE; on a thread that blocks the signal, as the server's does, none is left pending afterwards.
TEST(SplicedReply, AConnectionThatTakesNoMoreFailsAndLeavesNoSignalPending) {
    std::thread thread([] {
        Platform::Net::blockBrokenPipeSignal();
        LoopbackPair pair;
        ::shutdown(pair.server, SHUT_WR);
        // No head: the body's splice is the first to meet the shut connection.
        SplicedReply reply("", MappedText::copyOf(std::string(100000, 'x')));
        EXPECT_EQ(reply.sendSome(pair.server), SplicedReply::Progress::failed);
        sigset_t pending;
        sigemptyset(&pending);
        ::sigpending(&pending);
        EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    });
    thread.join();
}

}  // namespace
