/*
 * Keeps a fixed table of peer connection records and carries each peer from accept to close.
 * Accepted sockets are parked first, and settleOpenings asks the opening guard which parked peer
 * gets a free record and which waiting opening gets an answer or is closed. A record's first bytes
 * are judged as a browser hello, an application hella or an admin console login, and bytes after
 * the opening go into its receive ring for the dispatchers. User agents are tied to records
 * through uaidToConnection_ and a reference count, so a record is released only when its last user
 * agent is unmapped or it never had one. Refused sockets go to refused_ instead of being closed at
 * once, so their reject can still go out.
 */
#include "connection.h"

#include "application_handlers.h"
#include "codec.h"
#include "config.h"
#include "console.h"
#include "dispatch.h"
#include "frame.h"
#include "output.h"
#include "statistics.h"
#include "user_agent_manager.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string_view>
#include <utility>

using namespace win;

namespace {

constexpr int HelloOpeningSize = 7; // "hello", major, minor
constexpr int HellaOpeningSize = 6; // "hella", 0
// The smaller opening size, a hella's, is the fewest bytes that hold the five-letter word and one
// byte after it; a hello needs one byte more.
constexpr int ShortestOpening = 6;

// Callers read this only once at least ShortestOpening bytes are buffered, so the five bytes are
// always there.
std::string_view openingWord(const Connection& record) {
    return {reinterpret_cast<const char*>(record.hellobuf.bytes.data()), 5};
}

// Compares two secrets in a time that does not depend on where they differ.
bool sameSecret(std::string_view given, std::string_view expected) {
    // A length mismatch sets difference up front, and the loop still runs over the longer length
    // with zero padding. For example, "abc" against "abd" gives 'c' ^ 'd' = 7, which is not zero,
    // so the secrets differ.
    const std::size_t length = std::max(given.size(), expected.size());
    unsigned difference = given.size() == expected.size() ? 0 : 1;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char a = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
        const unsigned char b = i < expected.size() ? static_cast<unsigned char>(expected[i]) : 0;
        difference |= a ^ b;
    }
    return difference == 0;
}

bool isLoopback(const std::string& address) {
    in_addr parsed{};
    return inet_pton(AF_INET, address.c_str(), &parsed) == 1 && (ntohl(parsed.s_addr) >> 24) == 127;
}

bool setOption(SOCKET s, int level, int name, const void* value, socklen_t length) {
    return win::setsockopt(s, level, name, value, length) == 0;
}

// Linger on with a zero timeout makes closesocket reset the connection rather than wait for unsent
// data.
const linger abortiveClose{1, 0};

// Bytes that came with the opening belong to the first packets.
void keepBytesAfterOpening(Connection& target, int openingSize) {
    // For example, 10 buffered bytes after a 7-byte hello put 3 bytes into the ring. When exactly
    // the opening arrived, nothing is put.
    const int extra = target.hellobuf.length - openingSize;
    if (extra > 0)
        ringPut(target.ring, target.hellobuf.bytes.data() + openingSize, extra);
    target.hellobuf.length = 0;
}

} // namespace

// ---- Table -------------------------------------------------------------------

ConnectionTable::ConnectionTable() {
    // -1 marks a user agent with no connection; the accessors below return it for out-of-range ids
    // too.
    uaidToConnection_.fill(-1);
    for (Connection& record : records_)
        ringSetUp(record.ring);
}

ConnectionTable::~ConnectionTable() {
    for (Connection& record : records_) {
        if (record.socket == INVALID_SOCKET)
            continue;
        // The console setting must not keep naming a socket that is being closed.
        if (serverSettings.UIsock == record.socket)
            serverSettings.UIsock = 0;
        closesocket(record.socket);
    }
}

SOCKET ConnectionTable::openListener(int port, int backlog) {
    // Returns -1 when socket or listen fails and -2 when the port is out of range or bind fails;
    // callers can tell a busy port by the -2.
    const SOCKET s = win::socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) {
        printError("[E] socket failed. errno %d\n", errno);
        return -1;
    }
    if (!setOption(s, SOL_SOCKET, SO_LINGER, &abortiveClose, sizeof abortiveClose))
        printLogged("[W] setsockopt LINGER failed.\n");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // The range check comes first, so bind is never tried with a port that htons truncated.
    if (port < 0 || port > 65535 ||
        win::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        printLogged("[E] cannot bind port %d. already used ?\n", port);
        closesocket(s);
        return -2;
    }
    if (win::listen(s, backlog) != 0) {
        printLogged("[E] listen failed. errno %d\n", errno);
        closesocket(s);
        return -1;
    }
    return s;
}

int ConnectionTable::accept(SOCKET listener) {
    const AcceptedPeer peer =
        acceptPeer(listener, serverSettings.TcpRecBuffer, serverSettings.TcpSendBuffer);
    // acceptBackOff_ decides whether this failure is worth a log line, which keeps a run of
    // failures from flooding the log.
    if (peer.refusal == AcceptFailed) {
        if (acceptBackOff_.failed())
            printLogged("[W] accept : %s\n", std::strerror(peer.error));
        return AcceptFailed;
    }
    // No socket but no hard failure either: the refusal code, such as nothing waiting, is passed
    // back and only unexpected ones are logged.
    if (peer.socket == INVALID_SOCKET) {
        if (peer.refusal != AcceptNothingWaiting)
            printRepeated(-1, "[W] accept : %s\n", std::strerror(peer.error));
        return peer.refusal;
    }
    acceptBackOff_.succeeded();
    if (!peer.noDelay)
        printLogged("[W] setsockopt NODELAY failed\n");
    if (!peer.abortiveClose)
        printLogged("[W] setsockopt LINGER failed\n");
    const char* text = peer.address.c_str();
    printDebug("Connection from host %s port %u fd %d\n", text, peer.port, peer.socket);
    printPlain("\a");

    // The peer gets no record yet; it is parked with its time and a rising arrival number, and the
    // guard hands out records in settleOpenings. AcceptSkipped tells the caller that no connection
    // number exists yet.
    parked_.peers().push_back({peer, serverTimerTime(), ++arrivals_});
    settleOpenings();
    return AcceptSkipped;
}

// Linear search over all records; an INVALID_SOCKET never matches a free record.
int ConnectionTable::findConnection(SOCKET s) {
    if (s == INVALID_SOCKET)
        return -1;
    for (int con = 0; con < MaxConnections; ++con)
        if (records_[std::size_t(con)].socket == s)
            return con;
    return -1;
}

Connection* ConnectionTable::record(int con) {
    return con >= 0 && con < MaxConnections ? &records_[std::size_t(con)] : nullptr;
}

int ConnectionTable::objectType(int con) const {
    return con >= 0 && con < MaxConnections ? records_[std::size_t(con)].objtype : -1;
}

SOCKET ConnectionTable::socketOf(int con) const {
    return con >= 0 && con < MaxConnections ? records_[std::size_t(con)].socket : INVALID_SOCKET;
}

int ConnectionTable::uaidConnection(int uaid) const {
    return uaid >= 0 && uaid < MaxUserAgents ? uaidToConnection_[std::size_t(uaid)] : -1;
}

bool ConnectionTable::pending(int con) const {
    return con >= 0 && con < MaxConnections && records_[std::size_t(con)].Pending != 0;
}

// ---- Mapping and closing -----------------------------------------------------

int ConnectionTable::map(int uaid, int con) {
    // Returns 1 for a bad uaid, a bad index or a free record and changes nothing. Each successful
    // map adds one reference, which unmap takes back.
    Connection* target = record(con);
    if (!target || target->socket == INVALID_SOCKET || uaid < 0 || uaid >= MaxUserAgents)
        return 1;
    open_.setValue(con, uaid);
    target->ref += 1;
    uaidToConnection_[std::size_t(uaid)] = con;
    return 0;
}

// Returns 1 when the uaid had no connection or the record held no reference. When this drops the
// last reference, the record is released here.
int ConnectionTable::unmap(int uaid) {
    const int con = uaidConnection(uaid);
    if (con < 0)
        return 1;
    // The entry goes at once, also while other user agents keep the
    // connection open, so a disconnect never finds a user agent twice.
    uaidToConnection_[std::size_t(uaid)] = -1;
    Connection& target = records_[std::size_t(con)];
    if (target.ref == 0)
        return 1;
    target.ref -= 1;
    if (target.ref > 0)
        return 0;
    printDebug("[M] connection %d socket %d is closed\n", con, target.socket);
    releaseConnection(con);
    return 0;
}

// A record still referenced by a user agent stays open, and so does a free one; the result is 0
// either way.
int ConnectionTable::close(int con) {
    Connection* target = record(con);
    if (!target || target->ref > 0 || target->socket == INVALID_SOCKET)
        return 0;
    releaseConnection(con);
    return 0;
}

// Both ways of closing leave the record, its queue and its event state as a
// new connection must find them: nothing of the old peer may reach the next.
void ConnectionTable::releaseConnection(int con) {
    Connection& target = records_[std::size_t(con)];
    open_.remove(con);
    if (target.objtype == ObjAuthentication)
        authentication_.remove(con);
    // Dropping UIsock keeps console output from going to a closed socket.
    if (serverSettings.UIsock == target.socket)
        serverSettings.UIsock = 0;
    // A socket that was just sent a reject is handed to refused_ with the current time instead of
    // being closed here, and the flag is cleared for the record's next peer.
    if (std::exchange(target.refused, false))
        refused_.hold(target.socket, serverTimerTime());
    else
        closesocket(target.socket);
    target.socket = INVALID_SOCKET;
    target.ref = 0;
    target.hellobuf.length = 0;
    target.waitsForSlot = false;
    target.waitingRegister.clear();
    // The ring, the send queue, the pending flag and the event state are all reset, so the next
    // peer granted this record starts with no leftover bytes or armed events.
    ringSetUp(target.ring);
    target.Pending = 0;
    queueClear(target.sendQueue);
    target.eventMask = 0;
    target.writeArming = WriteUnused;
}

// The peer ended or spoiled its connection: an opening that held a place and
// was left unfinished counts against its address.
void ConnectionTable::disconnect(int con) {
    if (!record(con))
        return;
    const std::optional<OpeningStage> stage = openingStage(con);
    // Only the Silent and Answered stages count against the address; a peer that was still waiting
    // for a slot, or had no opening, is not blamed.
    if (stage == OpeningStage::Silent || stage == OpeningStage::Answered)
        openingGuard_.abandoned(records_[std::size_t(con)].ipaddr, serverTimerTime());
    dropConnection(con);
}

void ConnectionTable::dropConnection(int con) {
    // The stage is taken before any user agent is removed, because removing one can end the
    // Answered stage.
    const bool opening = openingStage(con).has_value();
    bool mapped = false;
    for (int uaid = 0; uaid < MaxUserAgents; ++uaid) {
        if (uaidToConnection_[std::size_t(uaid)] != con)
            continue;
        mapped = true;
        if (opening)
            printOpening("[W] con %d error. disconnect client %d\n", con, uaid);
        else
            printRepeated(con, "[W] con %d error. disconnect client %d\n", con, uaid);
        // A user agent that exists is removed through its manager; the loop then moves on without
        // unmapping it here.
        if (server().userAgentManager && server().userAgentManager->exists(uaid)) {
            server().userAgentManager->Remove_UA(uaid);
            continue;
        }
        // A hello whose user agent was never made gives its slot back.
        if (server().userAgentManager)
            server().userAgentManager->releaseReservation(uaid);
        unmap(uaid);
    }
    // With no user agent on it, the record is closed directly; close leaves it open if references
    // remain.
    if (!mapped) {
        close(con);
        printDebug("[M] Cancel connection %d\n", con);
    }
}

// ---- Opening -----------------------------------------------------------------

int ConnectionTable::sendOpeningReply(int con, const std::uint8_t* bytes, int n) {
    const SOCKET s = socketOf(con);
    if (s == INVALID_SOCKET) {
        printLogged("[W] write to invalid socket\n");
        return -1;
    }
    // A short send counts as failure: the result is n or -1, never a partial count.
    return sendBytes(s, bytes, n) == n ? n : -1;
}

// A reject is the last thing a connection is sent: it is closed next.
void ConnectionTable::reject(int con, int reason) {
    Connection& target = records_[std::size_t(con)];
    Packet reply;
    writeReject(reply, std::uint8_t(reason));
    if (target.socket == INVALID_SOCKET) {
        printLogged("[W] write to invalid socket\n");
    } else {
        // The record is marked refused so that releasing it later hands the socket to refused_
        // instead of closing it.
        sendLastWords(target.socket, reply.bytes.data(), reply.length);
        target.refused = true;
    }
    printOpening("Reject-> con %d reason %d ip %s\n", con, reason, target.ipaddr.c_str());
}

void ConnectionTable::rejectParked(ParkedPeer& parked, int reason) {
    Packet reply;
    writeReject(reply, std::uint8_t(reason));
    sendLastWords(parked.peer.socket, reply.bytes.data(), reply.length);
    printOpening("Reject-> con %d reason %d ip %s\n", -1, reason, parked.peer.address.c_str());
    // The parked entry is left without a socket, and refused_ now holds it.
    refused_.hold(std::exchange(parked.peer.socket, INVALID_SOCKET), serverTimerTime());
}

void ConnectionTable::printOpening(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::string text = formatText(format, arguments);
    va_end(arguments);
    // The format string is passed as the line's kind, so the guard can group and hold back repeats
    // of the same message.
    printOpeningLine(format, std::move(text));
}

void ConnectionTable::printOpeningLine(const char* kind, std::string text) {
    // The guard may return no lines, one or several, such as held-back lines released together.
    for (const std::string& line : openingGuard_.admitLine(kind, std::move(text), serverTime()))
        printLogged("%s", line.c_str());
}

void ConnectionTable::flushOpeningLines(bool everything) {
    // Prints the guard's summary of left-out lines, if it has one; everything asks for it
    // regardless of time.
    if (const std::optional<std::string> summary = openingGuard_.leftOut(serverTime(), everything))
        printLogged("%s", summary->c_str());
}

void ConnectionTable::get_hello(int con) {
    Connection& target = records_[std::size_t(con)];
    // Judged already: the answer only waits for its time, or for a slot.
    if (target.answerAt != std::chrono::steady_clock::time_point{} || target.waitsForSlot)
        return;
    // Reads at most the room left in hellobuf, so an opening never grows past OpeningBufferSize.
    const int room = OpeningBufferSize - target.hellobuf.length;
    const int n = readWaitingBytes(target.socket,
                                   target.hellobuf.bytes.data() + target.hellobuf.length, room);
    if (n < 0) {
        printOpening("[W] read error when reading hello. errno%d. con %d\n", errno, con);
        openingGuard_.abandoned(target.ipaddr, serverTimerTime());
        close(con);
        return;
    }
    target.hellobuf.length += n;
    // Fewer than 6 bytes cannot tell the kinds apart, so it waits for more.
    if (target.hellobuf.length < ShortestOpening) {
        printDebug("[M] get_hello read %d bytes.\n", target.hellobuf.length);
        return;
    }
    const std::string_view word = openingWord(target);
    // A hello needs 7 bytes; with only 6 it keeps waiting and is judged on a later read.
    if (word == "hello") {
        if (target.hellobuf.length >= HelloOpeningSize)
            judgeHello(con);
        return;
    }
    if (word == "hella")
        return judgeHella(con);
    if (word == "admin")
        return judgeAdmin(con);
    printOpening("[W] unknown connection request. con %d\n", con);
    reject(con, RejectRefused);
    close(con);
}

void ConnectionTable::judgeHello(int con) {
    Connection& target = records_[std::size_t(con)];
    const unsigned major = target.hellobuf.bytes[5];
    const unsigned minor = target.hellobuf.bytes[6];
    printDebug("<- hello KRCP %u.%u\n", major, minor);
    // Major and minor are each compared with their configured minimum on their own: with a minimum
    // of 1.2, a hello of 2.0 is rejected because 0 < 2.
    if (major < (unsigned(serverSettings.KrcpAcceptVerMaj) & 0xFF) ||
        minor < (unsigned(serverSettings.KrcpAcceptVerMin) & 0xFF)) {
        reject(con, RejectRefused);
        close(con);
        return;
    }
    // It waits, unanswered, for a user slot while the guard decides who has
    // the next one.
    target.waitsForSlot = true;
    target.openingSince = serverTimerTime();
    settleOpenings();
}

void ConnectionTable::answerHello(int con, int uaid) {
    Connection& target = records_[std::size_t(con)];
    target.objtype = ObjClient;
    target.waitsForSlot = false;
    // Its opening time restarts, because from here the Answered stage runs until its user agent
    // exists.
    target.openingSince = serverTimerTime();
    // While it waited only its close was watched.
    target.eventMask = FD_READ | FD_CLOSE;
    target.registerAgain = true;
    map(uaid, con);
    Packet reply;
    writeHelloReply(reply, uaid);
    printDebug("hello 0 %d ->\n", uaid);
    sendOpeningReply(con, reply.bytes.data(), reply.length);
    // The bytes that followed the hello are moved into the ring, and updatePending marks them if
    // they already make a packet, so they are dispatched without waiting for another read.
    keepBytesAfterOpening(target, HelloOpeningSize);
    updatePending(con);
}

void ConnectionTable::judgeHella(int con) {
    Connection& target = records_[std::size_t(con)];
    const unsigned zero = target.hellobuf.bytes[5];
    printDebug("<- hella %u\n", zero);
    // The byte after "hella" must be zero, and applications must be allowed by the settings.
    if (!serverSettings.KrapAccept || zero != 0) {
        reject(con, RejectRefused);
        close(con);
        return;
    }
    target.objtype = ObjApplication;
    Packet reply;
    writeHellaReply(reply, con);
    printDebug("hella %d ->\n", con);
    // A failed reply is only logged; the record stays an application and keeps its extra bytes.
    if (sendOpeningReply(con, reply.bytes.data(), reply.length) < 0)
        printOpening("[W] hella write failed. errno %d\n", errno);
    keepBytesAfterOpening(target, HellaOpeningSize);
    updatePending(con);
}

void ConnectionTable::openConsole(int con) {
    Connection& target = records_[std::size_t(con)];
    target.objtype = ObjAdmin;
    Packet reply;
    writeAdminReply(reply);
    printDebug("admin ->\n");
    if (sendOpeningReply(con, reply.bytes.data(), reply.length) < 0)
        printRepeated(con, "[W] Hella write failed. errno %d\n", errno);
    // Nothing after "admin" is kept for the console.
    target.hellobuf.length = 0;
    // The record becomes the console connection through UIcon and UIsock.
    serverSettings.UIcon = con;
    serverSettings.UIsock = target.socket;
}

void ConnectionTable::refuseConsole(int con) {
    printOpening("[W] admin refused con %d ip %s\n", con,
                 records_[std::size_t(con)].ipaddr.c_str());
    close(con);
}

namespace {

// Every console password is answered after the same delay, right or wrong, so
// that the answer's timing tells nothing and one address, which may have one
// console opening waiting at a time, tries at most one password a second.
constexpr auto ConsoleAnswerDelay = std::chrono::seconds(1);
// After the n-th wrong password in a row the address may not try again for
// 2^(n-1) seconds (at most this long) after its answer.
constexpr int LongestConsoleBackOff = 64;
// Addresses remembered at most; beyond it those whose back-off ended long
// ago are forgotten.
constexpr std::size_t RememberedGuessers = 1024;

} // namespace

// Only records judged already have answerAt set, so this finds another login from the same address
// that is still waiting for its answer.
bool ConnectionTable::consoleOpeningWaits(const std::string& address, int except) const {
    for (int con = 0; con < MaxConnections; ++con) {
        const Connection& record = records_[std::size_t(con)];
        if (con != except && record.socket != INVALID_SOCKET && record.ipaddr == address &&
            record.answerAt != std::chrono::steady_clock::time_point{})
            return true;
    }
    return false;
}

void ConnectionTable::answerConsoleLater(int con, bool right) {
    Connection& target = records_[std::size_t(con)];
    const auto now = serverTimerTime();
    // Right and wrong passwords alike are answered one second later, in settleOpenings.
    target.answerAt = now + ConsoleAnswerDelay;
    target.passwordRight = right;
    if (right) {
        consoleGuesses_.erase(target.ipaddr);
        return;
    }
    printOpening("[W] admin passwd mismatch\n");
    // When the map is full, only addresses blocked until more than an hour ago are erased; if none
    // are that old, the map keeps growing.
    if (consoleGuesses_.size() >= RememberedGuessers)
        std::erase_if(consoleGuesses_, [&](const auto& entry) {
            return entry.second.blockedUntil + std::chrono::hours(1) < now;
        });
    ConsoleGuesses& guesses = consoleGuesses_[target.ipaddr];
    // Failures stop counting at 30, and the shift uses at most 16, so nothing overflows. Worked:
    // the 1st wrong password blocks for 1 s after its answer, the 3rd for 4 s, and the 7th or
    // later for 64 s. A third wrong password at time t is answered at t+1 s and blocks until t+5
    // s.
    guesses.failures = std::min(guesses.failures + 1, 30);
    const int seconds = std::min(1 << std::min(guesses.failures - 1, 16), LongestConsoleBackOff);
    guesses.blockedUntil = target.answerAt + std::chrono::seconds(seconds);
    constexpr int RepeatedFailures = 3;
    if (guesses.failures >= RepeatedFailures)
        printOpening("[W] console password wrong %d times in a row from %s. no console "
                     "from there for %d s\n",
                     guesses.failures, target.ipaddr.c_str(), seconds);
}

void ConnectionTable::answerConsole(int con) {
    Connection& target = records_[std::size_t(con)];
    // answerAt is cleared first, so settleOpenings does not answer again and openingStage sees the
    // record once more.
    target.answerAt = {};
    if (!target.passwordRight)
        return refuseConsole(con);
    printDebug("<- admin\n");
    // A UIsock of 0 means no console is open.
    if (serverSettings.UIsock == 0)
        return openConsole(con);
    printLogged("[W] second admin\n");
    // When a console is already open, the new one is closed. The warning is printed once with the
    // old console as UIsock and once with the new socket, and then the old one is restored.
    const int console = serverSettings.UIsock;
    serverSettings.UIsock = target.socket;
    printLogged("[W] second admin\n");
    serverSettings.UIsock = console;
    close(con);
}

// The console is a login. With a password configured the whole password
// must match; without one only a peer on this machine may open it.
void ConnectionTable::judgeAdmin(int con) {
    Connection& target = records_[std::size_t(con)];
    // Without a password, the console opens at once for a loopback peer and is refused for anyone
    // else.
    if (!adminPasswordIsSet()) {
        if (!isLoopback(target.ipaddr))
            return refuseConsole(con);
        return openConsole(con);
    }
    const auto guesses = consoleGuesses_.find(target.ipaddr);
    // An address still inside its back-off is refused before its password is even looked at.
    if (guesses != consoleGuesses_.end() && serverTimerTime() < guesses->second.blockedUntil) {
        printOpening("[W] console from %s refused: wrong passwords, wait\n", target.ipaddr.c_str());
        return refuseConsole(con);
    }
    if (consoleOpeningWaits(target.ipaddr, con)) {
        printOpening("[W] console from %s refused: another one waits for its answer\n",
                     target.ipaddr.c_str());
        return refuseConsole(con);
    }
    const int length = target.hellobuf.length;
    // The login is complete when the last byte read is NUL or the buffer is full; otherwise it
    // waits for more. A full buffer with no NUL is judged as it stands.
    if (target.hellobuf.bytes[std::size_t(length - 1)] != 0 && length < OpeningBufferSize)
        return; // the password is still coming
    const std::string_view opening(reinterpret_cast<const char*>(target.hellobuf.bytes.data()),
                                   std::size_t(length));
    // The password starts after the first ';' and runs up to the first NUL. "admin;secret"
    // followed by NUL gives "secret"; an opening without ';' counts as a wrong password.
    const std::size_t separator = opening.find(';');
    std::string_view given;
    if (separator != std::string_view::npos) {
        given = opening.substr(separator + 1);
        given = given.substr(0, given.find('\0'));
    }
    answerConsoleLater(con, separator != std::string_view::npos &&
                                sameSecret(given, serverSettings.AdminPasswd));
}

// ---- Reading and dispatching -------------------------------------------------

void ConnectionTable::clientRead(int con) {
    readIntoRing(con, false);
}

void ConnectionTable::applicationRead(int con) {
    readIntoRing(con, true);
}

void ConnectionTable::readIntoRing(int con, bool application) {
    Connection& target = records_[std::size_t(con)];
    std::array<std::uint8_t, KrcpRecBuffer> bytes;
    // Reads no more than the ring can take, so ringPut never overflows it; a read of 0 bytes
    // dispatches nothing.
    const int n = readWaitingBytes(target.socket, bytes.data(), ringRoom(target.ring));
    if (n < 0) {
        printRepeated(con, "[W] read return %d con %d errno %d\n", n, con, errno);
        disconnect(con);
        return;
    }
    if (n == 0)
        return;
    // When statistics tracing is on, the bytes count toward the client or the application total.
    if (server().traceStatistics)
        addReceivedBytes(*server().traceStatistics, target.socket, n,
                         application ? ByteCountApplication : ByteCountClient);
    ringPut(target.ring, bytes.data(), n);
    const int result =
        application ? krapDispatch(con, target.ring) : krcpDispatch(con, target.ring);
    afterDispatch(con, result, application, false);
}

void ConnectionTable::dispatchPending(int con) {
    Connection* target = record(con);
    // A ring check of -4 leaves the record alone, as do a free or out-of-range record.
    if (!target || target->socket == INVALID_SOCKET || ringPacketCheck(target->ring) == -4)
        return;
    // The object type picks the dispatcher here, because the caller does not say which protocol
    // the record speaks.
    const bool application = target->objtype == ObjApplication;
    const int result =
        application ? krapDispatch(con, target->ring) : krcpDispatch(con, target->ring);
    afterDispatch(con, result, application, true);
}

void ConnectionTable::afterDispatch(int con, int result, bool application, bool redispatch) {
    const char* protocol = redispatch ? "KRC/AP" : application ? "KRAP" : "KRCP";
    if (result != 0)
        printDebug("[W] %s dispatch err %d\n", protocol, result);
    // A closed connection or an incomplete packet skips updatePending, because after a close the
    // record may already be free.
    if (result == krcpErrClosed || result == krcpErrRingUnderflow)
        return;
    // The unknown type is read from the ring's read position, the head of the packet that failed.
    if (result == krcpErrUnknownType) {
        const ReceiveRing& ring = records_[std::size_t(con)].ring;
        printRepeated(con, "[W] %s dispatch : unknown packet type %d con %d\n", protocol,
                      int(ring.data[std::size_t(ring.read)]), con);
        disconnect(con);
        return;
    }
    if (result == krcpErrTooLargePacket) {
        printRepeated(con, "[W] %s dispatch : krcpErrTooLargePacket con %d\n", protocol, con);
        disconnect(con);
        return;
    }
    updatePending(con);
}

// A head that will never be a packet counts as pending too, so that the next
// dispatch ends the connection without waiting for more bytes.
void ConnectionTable::updatePending(int con) {
    Connection& target = records_[std::size_t(con)];
    const int check = ringPacketCheck(target.ring);
    // For example, a ring whose head reports krcpErrTooLargePacket is marked pending, and the next
    // dispatch then disconnects it in afterDispatch.
    target.Pending = check > 0 || check == krcpErrUnknown || check == krcpErrTooLargePacket;
}

// What the socket will not take at once stays queued for the write event,
// whole: a Quit's flush never cuts a slot short.
void ConnectionTable::flush(int con) {
    Connection* target = record(con);
    if (!target || target->socket == INVALID_SOCKET || target->sendQueue.count == 0)
        return;
    // Only a failed drain disconnects; a partial drain leaves the rest queued and returns.
    const DrainResult result = drainSendQueue(target->sendQueue, target->socket);
    printDebug("Q flushed\n");
    if (result != DrainResult::Failed)
        return;
    printRepeated(con, "[W] con %d socket %d write failed.\n", con, target->socket);
    disconnect(con);
}

void ConnectionTable::closeIdleOpenings() {
    for (int con = 0; con < MaxConnections; ++con) {
        const Connection& target = records_[std::size_t(con)];
        // Records still in their opening with no user agent are closed; referenced ones are
        // skipped by close anyway.
        if (target.socket != INVALID_SOCKET && target.objtype == ObjNew && target.ref == 0)
            close(con);
    }
}

// ---- Openings under the guard ---------------------------------------------------

// A browser's opening ends with its user agent (FindUserObject); until then
// its answered hello holds a user-agent slot as well as the record. An
// application's and a console's end when they are accepted; a console
// opening whose password waits for its answer has been judged already.
std::optional<OpeningStage> ConnectionTable::openingStage(int con) const {
    const Connection& target = records_[std::size_t(con)];
    // A console login with answerAt set is out of the guard's hands until it is answered.
    if (target.socket == INVALID_SOCKET ||
        target.answerAt != std::chrono::steady_clock::time_point{})
        return std::nullopt;
    if (target.objtype == ObjNew)
        return target.waitsForSlot ? OpeningStage::WaitsForSlot : OpeningStage::Silent;
    if (target.objtype == ObjApplication && !target.waitingRegister.empty())
        return OpeningStage::WaitsForSlot;
    // A client is in its opening only while some uaid maps to it whose user agent does not exist
    // yet.
    if (target.objtype != ObjClient || !server().userAgentManager)
        return std::nullopt;
    for (int uaid = 0; uaid < MaxUserAgents; ++uaid)
        if (uaidToConnection_[std::size_t(uaid)] == con && !server().userAgentManager->exists(uaid))
            return OpeningStage::Answered;
    return std::nullopt;
}

void ConnectionTable::registerWaits(int con, std::span<const std::uint8_t> packet) {
    Connection& target = records_[std::size_t(con)];
    // A second Register while one waits is only logged and dropped; the first stays queued.
    if (!target.waitingRegister.empty()) {
        // One Register waits at a time; the next is refused as on a full server.
        printOpening("[W] try to connect busy server\n");
        return;
    }
    // The packet is copied, because the span points into the caller's buffer.
    target.waitingRegister.assign(packet.begin(), packet.end());
    target.openingSince = serverTimerTime();
    settleOpenings();
}

bool ConnectionTable::readWanted(int con) const {
    // Numbers outside the table always want reads; only a record waiting for a slot does not.
    return con < 0 || con >= MaxConnections || !records_[std::size_t(con)].waitsForSlot;
}

void ConnectionTable::gatherOpenings(std::vector<OpeningView>& openings) const {
    for (int con = 0; con < MaxConnections; ++con) {
        const std::optional<OpeningStage> stage = openingStage(con);
        if (!stage)
            continue;
        const Connection& target = records_[std::size_t(con)];
        const bool application = target.objtype == ObjApplication;
        // Records are listed by connection number and parked peers by their index in the parked
        // list; carryOut relies on this when it uses the id.
        openings.push_back({con, target.ipaddr, *stage, target.openingSince, target.arrival,
                            *stage == OpeningStage::WaitsForSlot, application});
    }
    const std::vector<ParkedPeer>& parked = parked_.peers();
    for (std::size_t i = 0; i < parked.size(); ++i)
        openings.push_back({int(i), parked[i].peer.address, OpeningStage::Parked, parked[i].since,
                            parked[i].arrival, parked[i].ready});
}

OpeningRoom ConnectionTable::freeRoom() const {
    OpeningRoom room;
    for (const Connection& target : records_)
        room.records += target.socket == INVALID_SOCKET ? 1 : 0;
    const UserAgentManager* manager = server().userAgentManager.get();
    const int limit = std::min(serverSettings.MaxUserNum, MaxUserSlots);
    for (int uaid = 0; manager && uaid < limit; ++uaid)
        room.userSlots +=
            !manager->slots[std::size_t(uaid)] && !manager->reserved[std::size_t(uaid)] ? 1 : 0;
    return room;
}

void ConnectionTable::settleOpenings() {
    // settling_ makes nested calls from steps carried out below return at once, so the openings
    // list and the parked indices stay valid during the loop.
    if (settling_)
        return;
    settling_ = true;
    const auto now = serverTimerTime();
    // refused_ is looked at first, then due console answers are given, so the records they free
    // count in this round.
    refused_.look(now);
    for (int con = 0; con < MaxConnections; ++con) {
        Connection& target = records_[std::size_t(con)];
        if (target.socket != INVALID_SOCKET &&
            target.answerAt != std::chrono::steady_clock::time_point{} && now >= target.answerAt)
            answerConsole(con);
    }
    // The rules are read from the settings on every round, so changed settings apply at once.
    openingGuard_.setRules({std::chrono::seconds(serverSettings.OpeningTimeOut),
                            serverSettings.MaxOpeningsPerAddress, MaxConnections});
    parked_.look();
    std::vector<OpeningView> openings;
    gatherOpenings(openings);
    for (const OpeningStep& step : openingGuard_.settle(openings, freeRoom(), now))
        carryOut(step, openings);
    // Parked entries taken by Grant or Close are removed only after every step, because steps
    // address parked peers by index.
    parked_.dropTaken();
    settling_ = false;
}

void ConnectionTable::carryOut(const OpeningStep& step, std::span<const OpeningView> openings) {
    const OpeningView& opening = openings[step.index];
    switch (step.kind) {
    case OpeningStep::Kind::Close:
        closeOpening(step, openings);
        return;
    case OpeningStep::Kind::Grant:
        grantRecord(parked_.peers()[std::size_t(opening.id)]);
        return;
    case OpeningStep::Kind::Answer: {
        // A waiting Register is moved out of the record before it is handled, so handleRegister
        // sees the record with no Register waiting.
        if (opening.accepted) {
            std::vector<std::uint8_t> packet =
                std::move(records_[std::size_t(opening.id)].waitingRegister);
            records_[std::size_t(opening.id)].waitingRegister.clear();
            handleRegister(opening.id, packet);
            return;
        }
        UserAgentManager* manager = server().userAgentManager.get();
        // Without a user-agent manager, or without a free uaid, the hello is rejected and closed.
        const int uaid = manager ? manager->reserve() : -1;
        if (uaid >= 0)
            return answerHello(opening.id, uaid);
        printOpening("[W] can't get new UAid\n");
        reject(opening.id, RejectNoUserAgent);
        close(opening.id);
        return;
    }
    }
}

// Every peer closed in its opening hears why first.
void ConnectionTable::closeOpening(const OpeningStep& step, std::span<const OpeningView> openings) {
    const OpeningView& opening = openings[step.index];
    // Parked peers have no record, so con is -1 for them.
    const int con = opening.stage == OpeningStage::Parked ? -1 : opening.id;
    // An application whose Register waits but which already holds references keeps its connection:
    // only the waiting Register is dropped.
    if (opening.accepted && records_[std::size_t(con)].ref > 0) {
        // An application that keeps its connection for the objects it
        // registered so far is told nothing: a reject goes out only before a
        // close, and in its stream it would read as a packet.
        records_[std::size_t(con)].waitingRegister.clear();
        printOpening("[W] try to connect busy server\n");
        return;
    }
    // describeClose picks the reject reason and the log line; the two texts are its messages for a
    // missing record and a missing uaid.
    const OpeningClose said =
        describeClose(step, openings, con, serverSettings.OpeningTimeOut,
                      {"[W] cannot get new connection ID\n", "[W] can't get new UAid\n"});
    const int reason = said.rejectReason;
    printOpeningLine(said.kind, said.logLine);
    if (opening.stage == OpeningStage::Parked) {
        rejectParked(parked_.peers()[std::size_t(opening.id)], reason);
        return;
    }
    reject(con, reason);
    if (opening.accepted) {
        // Without objects it goes.
        records_[std::size_t(con)].waitingRegister.clear();
        printOpening("[W] try to connect busy server\n");
        close(con);
        return;
    }
    // dropConnection also gives back any uaid reserved for an answered hello.
    dropConnection(con);
}

void ConnectionTable::grantRecord(ParkedPeer& parked) {
    const auto isFree = [](const Connection& r) { return r.socket == INVALID_SOCKET; };
    const auto free = std::find_if(records_.begin(), records_.end(), isFree);
    // A missing free record is only possible if the guard's count was wrong, and then the peer
    // stays parked.
    if (free == records_.end())
        return; // the guard counted the room: cannot happen
    const int con = int(free - records_.begin());
    Connection& record = *free;
    record.ref = 0;
    // The socket is moved out of the parked entry so that the parked entry no longer owns it.
    record.socket = std::exchange(parked.peer.socket, INVALID_SOCKET);
    open_.append(con, -1);
    record.objtype = ObjNew;
    record.ipaddr = parked.peer.address;
    record.time = serverTime();
    // Every field a previous peer could have left behind is reset, including the console answer,
    // the pending flag and the ring.
    record.answerAt = {};
    record.passwordRight = false;
    record.close = 0;
    record.hellobuf.length = 0;
    record.Pending = 0;
    ringSetUp(record.ring);
    record.openingSince = serverTimerTime();
    record.arrival = parked.arrival;
    record.waitsForSlot = false;
    // A new record watches read and close events and asks to be registered again with them.
    record.eventMask = FD_READ | FD_CLOSE;
    record.writeArming = WriteIdle;
    record.registerAgain = true;
}

void ConnectionTable::closeConsoles() {
    for (int con = 0; con < MaxConnections; ++con) {
        const Connection& target = records_[std::size_t(con)];
        if (target.socket != INVALID_SOCKET && target.objtype == ObjAdmin)
            close(con);
    }
    // UIsock is cleared even if no console record was closed.
    serverSettings.UIsock = 0;
}

// ---- Printing ----------------------------------------------------------------

void ConnectionTable::printConnectionList() {
    int con;
    int value;
    printPlain("open connection : \n");
    open_.rewind();
    // Lists each open record as connection-socket[references].
    while (open_.next(&con, &value) == 1) {
        const Connection& target = records_[std::size_t(con)];
        printPlain("%d-%d[%d] ", con, target.socket, target.ref);
    }
    printPlain("\n");
    printPlain("UAid-connnection : \n");
    for (int uaid = 0; uaid < MaxUserAgents; ++uaid)
        if (uaidToConnection_[std::size_t(uaid)] != -1)
            printPlain("%d-%d ", uaid, uaidToConnection_[std::size_t(uaid)]);
    printPlain("\n");
    printPlain("auth-connection : \n");
    authentication_.rewind();
    while (authentication_.next(&con, &value) == 1) {
        const Connection& target = records_[std::size_t(con)];
        printPlain("%d-%d[%d] ", con, target.socket, target.ref);
    }
    printPlain("\n");
}

void ConnectionTable::printConnectionInfo(int con) {
    const Connection* target = record(con);
    if (!target)
        return;
    char when[32] = "\n";
    // ctime_r's text ends with its own newline, which ends the printed line.
    ctime_r(&target->time, when);
    printPlain("connection : %d  time %s", con, when);
    printPlain("  socket %d, ref %d, objtype %d, Pending %d, close %d, ipaddr %s\n", target->socket,
               target->ref, target->objtype, target->Pending, target->close,
               target->ipaddr.c_str());
    printPlain("  hellobuf len %d\n", target->hellobuf.length);
}
