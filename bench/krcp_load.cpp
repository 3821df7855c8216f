// Load generator for the world server: N browsers in one aura, each moving at
// a given rate, over loopback. Every movement carries a sequence number in
// its x coordinate (raw 16.16, so every user stays within 16 units of the
// others); the time each was sent is kept here, so the copies that come back
// give the relay latency.
//
//   krcp_load [--plain] --port P [--users N] [--rate R] [--seconds S]
//
// --plain speaks to the plain relay (bench/plain_relay.cpp) instead: no
// opening, and frames of the same size as a movement packet. Prints one line:
//   relays/s  delivered%  p50 ms  p99 ms
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int HeaderSize = 17;
constexpr int TransBody = 9 + 12; // object id, sub-id, strategy, x y z
constexpr int TransSize = HeaderSize + TransBody;
constexpr int MethodFind = 0;
constexpr int MethodAppl = 6;
constexpr int SubTrns = 0;
constexpr int SequenceSlots = 1 << 16;
constexpr std::uint32_t SequenceMask = 0xFFFFF; // x below 16 units

struct Options {
    bool plain = false;
    int port = 0;
    int users = 12;
    double rate = 30;
    double seconds = 5;
};

void putI32(std::uint8_t* at, std::int32_t value) {
    const std::uint32_t v = std::uint32_t(value);
    at[0] = std::uint8_t(v >> 24);
    at[1] = std::uint8_t(v >> 16);
    at[2] = std::uint8_t(v >> 8);
    at[3] = std::uint8_t(v);
}

std::int32_t getI32(const std::uint8_t* at) {
    return std::int32_t(std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 |
                        std::uint32_t(at[2]) << 8 | std::uint32_t(at[3]));
}

void header(std::uint8_t* out, std::int32_t a, std::int32_t b, std::int32_t method,
            std::int32_t length) {
    out[0] = 0;
    putI32(out + 1, a);
    putI32(out + 5, b);
    putI32(out + 9, method);
    putI32(out + 13, length);
}

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect");
        std::exit(2);
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

bool sendAll(int fd, const std::uint8_t* bytes, std::size_t n) {
    while (n > 0) {
        const ssize_t sent = ::send(fd, bytes, n, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes += sent;
        n -= std::size_t(sent);
    }
    return true;
}

bool receiveAll(int fd, std::uint8_t* bytes, std::size_t n) {
    while (n > 0) {
        const ssize_t got = ::recv(fd, bytes, n, 0);
        if (got <= 0)
            return false;
        bytes += got;
        n -= std::size_t(got);
    }
    return true;
}

// Opens a browser: hello, its user-agent id, FindUserObject.
int openBrowser(int fd) {
    const std::uint8_t hello[7] = {'h', 'e', 'l', 'l', 'o', 1, 1};
    std::uint8_t reply[14];
    if (!sendAll(fd, hello, sizeof hello) || !receiveAll(fd, reply, sizeof reply) ||
        std::memcmp(reply, "hello", 5) != 0) {
        std::fprintf(stderr, "krcp_load: the server refused a browser\n");
        std::exit(2);
    }
    const int uaid = getI32(reply + 10); // after "hello", its NUL and a 0
    const std::string_view name = "load", url = "person.wrl";
    std::vector<std::uint8_t> find(HeaderSize + name.size() + 1 + url.size() + 1, 0);
    header(find.data(), uaid, 0, MethodFind, std::int32_t(find.size() - HeaderSize));
    std::memcpy(&find[HeaderSize], name.data(), name.size());
    std::memcpy(&find[HeaderSize + name.size() + 1], url.data(), url.size());
    sendAll(fd, find.data(), find.size());
    return uaid;
}

struct User {
    int fd = -1;
    int id = 0; // user-agent id, or the index for the plain relay
    std::uint32_t sequence = 0;
    std::vector<std::uint8_t> pending; // received bytes not yet a whole packet
};

struct Shared {
    std::vector<std::array<std::atomic<std::int64_t>, SequenceSlots>> sentAt; // by id
    std::atomic<bool> measuring{false};
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> sent{0};
    explicit Shared(int ids) : sentAt(std::size_t(ids)) {}
};

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

void buildMove(const Options& options, const User& user, std::uint8_t* out) {
    std::memset(out, 0, TransSize);
    if (options.plain) {
        putI32(out, user.id);
        putI32(out + 4, std::int32_t(user.sequence));
        return;
    }
    header(out, 0, user.id, MethodAppl, TransBody);
    putI32(out + HeaderSize, (user.id + 1) * 1000); // the user's own avatar
    putI32(out + HeaderSize + 4, SubTrns);
    out[HeaderSize + 8] = 1; // to everybody in the aura but the sender
    putI32(out + HeaderSize + 9, std::int32_t(user.sequence & SequenceMask));
    putI32(out + HeaderSize + 13, 0x1CCCC); // y = 1.8
}

// Sends every user's movements at the rate, spread evenly over each period.
void sendLoop(const Options& options, std::vector<User>& users, Shared& shared) {
    const auto period = std::chrono::duration<double>(1.0 / options.rate);
    const auto step = period / double(users.size());
    auto next = Clock::now();
    std::uint8_t packet[TransSize];
    for (std::size_t turn = 0; !shared.stop; ++turn) {
        next += std::chrono::duration_cast<Clock::duration>(step);
        std::this_thread::sleep_until(next);
        User& user = users[turn % users.size()];
        ++user.sequence;
        buildMove(options, user, packet);
        const bool measured = shared.measuring;
        shared.sentAt[std::size_t(user.id)][user.sequence % SequenceSlots] =
            measured ? nowNs() : -1;
        if (!sendAll(user.fd, packet, TransSize))
            return;
        if (measured)
            ++shared.sent;
    }
}

struct Tally {
    std::vector<double> latencies; // milliseconds
};

// A whole received packet: a movement sent while measuring gives a sample.
void take(const Options& options, const std::uint8_t* packet, Shared& shared, Tally& tally) {
    std::uint32_t from;
    std::uint32_t sequence;
    if (options.plain) {
        from = std::uint32_t(getI32(packet));
        sequence = std::uint32_t(getI32(packet + 4));
    } else {
        if (packet[0] != 0 || getI32(packet + 9) != MethodAppl ||
            getI32(packet + 13) != TransBody || getI32(packet + HeaderSize + 4) != SubTrns)
            return;
        from = std::uint32_t(getI32(packet + HeaderSize) / 1000 - 1);
        sequence = std::uint32_t(getI32(packet + HeaderSize + 9));
    }
    if (from >= shared.sentAt.size())
        return;
    // The sender's counter fits the mask only partly; the slot is what counts.
    const std::int64_t at = shared.sentAt[from][sequence % SequenceSlots];
    if (at > 0)
        tally.latencies.push_back(double(nowNs() - at) / 1e6);
}

// Length of the whole packet at the front, or 0 while it is incomplete.
std::size_t packetLength(const Options& options, std::basic_string_view<std::uint8_t> bytes) {
    if (options.plain)
        return bytes.size() >= TransSize ? TransSize : 0;
    if (bytes.empty())
        return 0;
    std::size_t length = 0;
    switch (bytes[0]) {
    case 1:
        length = 14;
        break;
    case 2:
        length = 27;
        break;
    default:
        if (bytes.size() < std::size_t(HeaderSize))
            return 0;
        length = std::size_t(HeaderSize) + std::size_t(getI32(&bytes[13]));
    }
    return bytes.size() >= length ? length : 0;
}

void receiveLoop(const Options& options, std::vector<User>& users, Shared& shared, Tally& tally) {
    const int epoll = epoll_create1(0);
    for (std::size_t i = 0; i < users.size(); ++i) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = i;
        epoll_ctl(epoll, EPOLL_CTL_ADD, users[i].fd, &event);
    }
    std::array<epoll_event, 64> events;
    std::uint8_t chunk[65536];
    while (!shared.stop) {
        const int count = epoll_wait(epoll, events.data(), int(events.size()), 50);
        for (int e = 0; e < count; ++e) {
            User& user = users[events[std::size_t(e)].data.u64];
            const ssize_t got = ::recv(user.fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got <= 0)
                continue;
            user.pending.insert(user.pending.end(), chunk, chunk + got);
            std::size_t used = 0;
            for (;;) {
                const std::size_t length = packetLength(
                    options, {user.pending.data() + used, user.pending.size() - used});
                if (length == 0)
                    break;
                take(options, &user.pending[used], shared, tally);
                used += length;
            }
            user.pending.erase(user.pending.begin(), user.pending.begin() + long(used));
        }
    }
    ::close(epoll);
}

double percentile(std::vector<double>& values, double share) {
    if (values.empty())
        return 0;
    const std::size_t at = std::min(values.size() - 1, std::size_t(share * double(values.size())));
    std::nth_element(values.begin(), values.begin() + long(at), values.end());
    return values[at];
}

Options readOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const auto value = [&] { return i + 1 < argc ? std::stod(argv[++i]) : 0.0; };
        if (word == "--plain")
            options.plain = true;
        else if (word == "--port")
            options.port = int(value());
        else if (word == "--users")
            options.users = int(value());
        else if (word == "--rate")
            options.rate = value();
        else if (word == "--seconds")
            options.seconds = value();
    }
    if (options.port <= 0 || options.users < 2 || options.rate <= 0 || options.seconds <= 0) {
        std::fprintf(stderr, "usage: krcp_load [--plain] --port P [--users N] [--rate R] "
                             "[--seconds S]\n");
        std::exit(2);
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = readOptions(argc, argv);
    std::vector<User> users(std::size_t(options.users));
    int highest = 0;
    for (std::size_t i = 0; i < users.size(); ++i) {
        users[i].fd = connectTo(options.port);
        users[i].id = options.plain ? int(i) : openBrowser(users[i].fd);
        highest = std::max(highest, users[i].id);
    }
    Shared shared(highest + 1);
    for (auto& slots : shared.sentAt)
        for (auto& slot : slots)
            slot = -1;
    Tally tally;
    std::thread receiver([&] { receiveLoop(options, users, shared, tally); });
    std::thread sender([&] { sendLoop(options, users, shared); });

    // A second to let every browser arrive and meet the others, then the
    // measured stretch, then half a second for the last copies.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    shared.measuring = true;
    const auto begin = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds));
    shared.measuring = false;
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    shared.stop = true;
    for (User& user : users)
        ::shutdown(user.fd, SHUT_RDWR);
    sender.join();
    receiver.join();
    for (User& user : users)
        ::close(user.fd);

    const double expected = double(shared.sent) * double(options.users - 1);
    const double delivered = double(tally.latencies.size());
    const double p50 = percentile(tally.latencies, 0.50);
    const double p99 = percentile(tally.latencies, 0.99);
    std::printf("%10.0f %9.1f%% %9.2f %9.2f\n", delivered / elapsed,
                expected > 0 ? 100.0 * delivered / expected : 0.0, p50, p99);
    return 0;
}
