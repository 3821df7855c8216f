// The floor for the world server's relay: a plain epoll relay on loopback
// that passes every fixed-size frame it reads from one client to every other
// client, one send per copy, on one thread. A copy the receiver's socket will
// not take is dropped, as a full queue drops it in the server.
//
//   plain_relay PORT [FRAME_BYTES]   (frame size default 38, a movement packet)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: plain_relay PORT [FRAME_BYTES]\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const std::size_t frame = argc > 2 ? std::size_t(std::atoi(argv[2])) : 38;
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, SOMAXCONN) != 0) {
        std::perror("plain_relay");
        return 2;
    }
    const int epoll = epoll_create1(0);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = listener;
    epoll_ctl(epoll, EPOLL_CTL_ADD, listener, &event);
    std::map<int, std::vector<std::uint8_t>> clients; // pending bytes per client
    epoll_event events[64];
    std::uint8_t chunk[65536];
    for (;;) {
        const int count = epoll_wait(epoll, events, 64, -1);
        for (int e = 0; e < count; ++e) {
            const int fd = events[e].data.fd;
            if (fd == listener) {
                int client;
                while ((client = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0) {
                    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                    event.data.fd = client;
                    epoll_ctl(epoll, EPOLL_CTL_ADD, client, &event);
                    clients[client];
                }
                continue;
            }
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0) {
                epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr);
                ::close(fd);
                clients.erase(fd);
                continue;
            }
            std::vector<std::uint8_t>& pending = clients[fd];
            pending.insert(pending.end(), chunk, chunk + got);
            std::size_t used = 0;
            for (; pending.size() - used >= frame; used += frame)
                for (const auto& [other, unused] : clients)
                    if (other != fd)
                        ::send(other, pending.data() + used, frame, MSG_DONTWAIT | MSG_NOSIGNAL);
            pending.erase(pending.begin(), pending.begin() + long(used));
        }
    }
}
