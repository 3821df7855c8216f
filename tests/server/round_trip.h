// Packets as loopback tests see them: framed as the codec frames them, the
// server's usual replies as wire bytes, and a round trip through the server.
// The round trip is a point-to-point message from a browser to its own avatar
// that comes back to that browser alone, after everything the server did
// before it. Waiting for it replaces waiting for a quiet moment, so a check
// that nothing arrived can fail.
#pragma once

#include "codec.h"
#include "loopback_peer.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The next whole packet, framed as the codec frames packets, or what arrived
// of it before the time ran out or the server closed. `milliseconds` bounds
// the wait for its first byte; the rest of a packet that has begun gets the
// usual bound.
inline std::vector<std::uint8_t> receivePacket(const LoopbackPeer& peer, int milliseconds = 5000) {
    std::vector<std::uint8_t> packet = peer.receive(1, milliseconds);
    if (packet.empty())
        return packet;
    const auto append = [&](std::size_t n) {
        const std::vector<std::uint8_t> more = peer.receive(n);
        packet.insert(packet.end(), more.begin(), more.end());
    };
    // A method packet tells its length in its header.
    if (packet[0] == PacketMethod)
        append(PacketHeaderSize - 1);
    const int length = packetLength(packet);
    if (length > int(packet.size()))
        append(std::size_t(length) - packet.size());
    return packet;
}

// A written packet's bytes, as the wire carries them.
inline std::string packetText(const Packet& packet) {
    return {packet.bytes.begin(), packet.bytes.begin() + packet.length};
}

inline std::string helloReply(int uaid) {
    Packet packet;
    writeHelloReply(packet, uaid);
    return packetText(packet);
}

inline std::string rejectReply(std::uint8_t reason) {
    Packet packet;
    writeReject(packet, reason);
    return packetText(packet);
}

inline constexpr std::string_view RoundTripText{"round trip", 11}; // with its NUL

inline std::string roundTripMessage(int uaid) {
    Packet packet;
    const auto* text = reinterpret_cast<const std::uint8_t*>(RoundTripText.data());
    writeAppl(packet, 0, uaid, firstObjectId(uaid), SubApplication, 2,
              std::span<const std::uint8_t>(text, RoundTripText.size()));
    return {packet.bytes.begin(), packet.bytes.begin() + packet.length};
}

// True for the message coming back (re-addressed: only its tail is compared).
inline bool isRoundTrip(const std::vector<std::uint8_t>& packet) {
    const std::string bytes(packet.begin(), packet.end());
    return bytes.size() > std::size_t(PacketHeaderSize) + RoundTripText.size() &&
           getI32(&packet[9]) == MethodAppl &&
           bytes.compare(bytes.size() - RoundTripText.size(), RoundTripText.size(),
                         RoundTripText) == 0;
}

// True when the browser's round trip comes back within the time: its
// connection is open and the server has handled everything sent before.
inline bool answersRoundTrip(const LoopbackPeer& peer, int uaid) {
    peer.send(roundTripMessage(uaid));
    for (int packets = 0; packets < 1000; ++packets) {
        const std::vector<std::uint8_t> packet = receivePacket(peer);
        if (packetLength(packet) != int(packet.size()))
            return false; // cut short
        if (packet[0] == PacketMethod && isRoundTrip(packet))
            return true;
    }
    return false;
}
