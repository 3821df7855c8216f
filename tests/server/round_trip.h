// A round trip through the server for loopback tests: a point-to-point
// message from a browser to its own avatar comes back to that browser alone,
// after everything the server did before it. Waiting for it replaces waiting
// for a quiet moment, so a check that nothing arrived can fail.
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
