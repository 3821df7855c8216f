// The connection table: 22 connection records, the listening and accepted
// sockets, the opening handshake that tells browsers ("hello"), applications
// ("hella") and the administrator console ("admin") apart, the reads that
// feed the receive rings, the mapping between user agents and connections,
// and every way a connection is closed.
#pragma once

#include "accept_peer.h"
#include "config.h"
#include "linked_list.h"
#include "opening_guard.h"
#include "platform/winsock.h"
#include "refused_peers.h"
#include "ring.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

constexpr int MaxUserAgents = MaxUserSlots;

enum ObjectType {
    ObjClient = 0,
    ObjApplication = 1,
    ObjNew = 2, // opening not yet judged
    ObjAdmin = 3,
    ObjAuthentication = 4,
};

// Room for the longest opening: "admin;", the password and its NUL.
constexpr int OpeningBufferSize = 6 + MaxAdminPasswordLength + 1;

// One connection: its socket, opening, receive ring, send queue and event
// registration, all kept together and cleared together.
struct Connection {
    win::SOCKET socket = win::INVALID_SOCKET; // -1 while the record is free
    int ref = 0;                              // user agents mapped to it
    struct {
        int length = 0;
        std::array<std::uint8_t, OpeningBufferSize> bytes{};
    } hellobuf;
    ReceiveRing ring;
    int Pending = 0; // the ring holds a packet to dispatch
    int objtype = ObjNew;
    // What waits for the socket, the socket events to register again after
    // the current one, and how its writes stand (send_queue.h).
    SendQueue sendQueue;
    int eventMask = 0;
    int writeArming = WriteUnused;
    std::string ipaddr; // the peer's dotted address
    std::time_t time = 0;
    int close = 0;
    // When a console opening whose password has been judged is answered
    // (unset while none is), opened when the password was right.
    std::chrono::steady_clock::time_point answerAt{};
    bool passwordRight = false;
    // Where its opening stands for the opening guard: when it took its
    // place or began to wait, the order peers were accepted in, and a hello
    // that waits, unanswered and unread, for a user slot.
    OpeningTime openingSince{};
    std::uint64_t arrival = 0;
    bool waitsForSlot = false;
    // An application's Register that found no user slot, waiting for one.
    std::vector<std::uint8_t> waitingRegister;
    // Its socket is to be registered again with eventMask: it was given its
    // record, or its user slot, outside its own socket's event.
    bool registerAgain = false;
    // It has been sent its reject: once closed, its socket is held until the
    // peer has read it (refused_peers.h).
    bool refused = false;
};

class ConnectionTable {
  public:
    ConnectionTable();
    // Closes the socket of every open connection.
    ~ConnectionTable();
    ConnectionTable(const ConnectionTable&) = delete;
    ConnectionTable& operator=(const ConnectionTable&) = delete;

    // The listening socket, -1 (socket or listen failed) or -2 (port in use).
    static win::SOCKET openListener(int port, int backlog);
    // Accepts one pending connection on `listener`: it gets a record now or
    // later (registerAgain), waits, or is refused. AcceptSkipped, or one of
    // the other Accept results when nothing was accepted.
    int accept(win::SOCKET listener);
    int findConnection(win::SOCKET s);
    int objectType(int con) const;
    win::SOCKET socketOf(int con) const;
    Connection* record(int con);
    int uaidConnection(int uaid) const;
    AcceptBackOff& acceptBackOff() { return acceptBackOff_; }

    int map(int uaid, int con);
    int unmap(int uaid);
    int close(int con);
    void disconnect(int con);

    // Read handlers of the object types.
    void get_hello(int con);
    void clientRead(int con);
    void applicationRead(int con);
    void dispatchPending(int con);
    // Sends what is queued while the socket takes it at once (after a Quit).
    void flush(int con);

    void closeIdleOpenings();
    // Answers the console openings whose delay is over, and carries out what
    // the opening guard decides: openings that ran out of time are closed,
    // and waiting peers get the room that is free or that is made for them
    // (after every batch of socket events and every fraction of a second).
    void settleOpenings();
    // A hello waiting for a user slot is not read meanwhile.
    bool readWanted(int con) const;
    // An application's Register that found no user slot waits for one as a
    // newcomer's hello would; it is handled again once it has one.
    void registerWaits(int con, std::span<const std::uint8_t> packet);
    // The summary of the opening lines left out in a second that has passed
    // (or, with `everything`, now).
    void flushOpeningLines(bool everything = false);
    void closeConsoles();
    void printConnectionList();
    void printConnectionInfo(int con);

    bool pending(int con) const;

  private:
    void judgeHello(int con);
    void judgeHella(int con);
    void judgeAdmin(int con);
    void openConsole(int con);
    void refuseConsole(int con);
    void answerConsoleLater(int con, bool right);
    void answerConsole(int con);
    bool consoleOpeningWaits(const std::string& address, int except) const;
    std::optional<OpeningStage> openingStage(int con) const;
    void gatherOpenings(std::vector<OpeningView>& openings) const;
    OpeningRoom freeRoom() const;
    void carryOut(const OpeningStep& step, std::span<const OpeningView> openings);
    void closeOpening(const OpeningStep& step, std::span<const OpeningView> openings);
    void grantRecord(ParkedPeer& parked);
    void answerHello(int con, int uaid);
    void dropConnection(int con);
    // A line about an opening, within the server's budget for them.
    void printOpening(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A line about openings, counted under kind in the budget of such lines.
    void printOpeningLine(const char* kind, std::string text);
    void reject(int con, int reason);
    void rejectParked(ParkedPeer& parked, int reason);
    int sendOpeningReply(int con, const std::uint8_t* bytes, int n);
    void readIntoRing(int con, bool application);
    void afterDispatch(int con, int result, bool application, bool redispatch);
    void updatePending(int con);
    void releaseConnection(int con);

    LL open_;           // key: connection index, value: UAid or -1
    LL authentication_; // authentication links
    std::array<int, MaxUserAgents> uaidToConnection_;
    std::array<Connection, MaxConnections> records_;
    // Console guessing by peer address, across its connections: wrong
    // passwords in a row, and until when the address may not try again.
    struct ConsoleGuesses {
        int failures = 0;
        std::chrono::steady_clock::time_point blockedUntil{};
    };
    std::map<std::string, ConsoleGuesses> consoleGuesses_;
    AcceptBackOff acceptBackOff_;
    OpeningGuard openingGuard_;
    ParkedPeers parked_;
    RefusedPeers refused_;
    std::uint64_t arrivals_ = 0;
    bool settling_ = false;
};
