// A scripted peer for loopback tests: speaks wire bytes to a server on this
// machine, with every wait bounded in time.
#pragma once

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// A port that was free a moment ago, for a server that must be told its port
// (one that listens on a port of the system's choosing is refused). Another
// program may take it in between: callers retry with a new one.
inline int freeLoopbackPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

class LoopbackPeer {
  public:
    // receiveBuffer > 0 shrinks the socket's receive buffer before connecting;
    // `from` is the local address to connect from (another host, as the
    // server sees it: any of 127.0.0.0/8).
    explicit LoopbackPeer(int port, int receiveBuffer = 0, const char* from = nullptr) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0)
            setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        if (from) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            inet_pton(AF_INET, from, &local.sin_addr);
            ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        }
        // Each send leaves at once: a script's small writes are not held back
        // waiting for the server's delayed acknowledgement.
        const int on = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        connectError_ = connected_ ? 0 : errno;
    }
    ~LoopbackPeer() { closeNow(); }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    bool connected() const { return connected_; }
    // Why the connection failed (an errno value), 0 when it did not.
    int connectError() const { return connectError_; }
    int descriptor() const { return fd_; }

    void send(std::string_view bytes) const {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += std::size_t(n);
        }
    }
    void send(const std::vector<std::uint8_t>& bytes) const {
        send(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    // Up to n bytes, fewer when the time runs out or the server closes; a time
    // of 0 takes what has arrived without waiting.
    std::vector<std::uint8_t> receive(std::size_t n, int milliseconds = 5000) const {
        std::vector<std::uint8_t> bytes;
        const auto deadline = now() + std::chrono::milliseconds(milliseconds);
        while (bytes.size() < n) {
            const int left = remaining(deadline);
            pollfd probe{fd_, POLLIN, 0};
            if (left < 0 || ::poll(&probe, 1, left) <= 0)
                break;
            std::uint8_t chunk[4096];
            const std::size_t want = std::min(sizeof chunk, n - bytes.size());
            const ssize_t got = ::recv(fd_, chunk, want, 0);
            if (got <= 0)
                break;
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        return bytes;
    }

    // True when the server ends the connection within the time (0: has
    // ended it already).
    bool closedByServer(int milliseconds = 5000) const {
        const auto deadline = now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            const int left = remaining(deadline);
            pollfd probe{fd_, POLLIN, 0};
            if (left < 0 || ::poll(&probe, 1, left) <= 0)
                return false;
            std::uint8_t chunk[256];
            const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                return true;
        }
    }

    // True when the server ends the stream in order within the time: the
    // next read gives its end, not a reset and not a byte.
    bool endsInOrder(int milliseconds = 5000) const {
        pollfd probe{fd_, POLLIN, 0};
        if (::poll(&probe, 1, milliseconds) <= 0)
            return false;
        std::uint8_t byte;
        return ::recv(fd_, &byte, 1, 0) == 0;
    }

    void closeNow() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

  private:
    static std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }
    static int remaining(std::chrono::steady_clock::time_point deadline) {
        return int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now()).count());
    }

    int fd_ = -1;
    bool connected_ = false;
    int connectError_ = 0;
};

inline std::string bytesText(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}
