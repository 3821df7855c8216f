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
        std::vector<std::uint8_t> packet = peer.receive(1);
        if (packet.empty())
            return false;
        const std::size_t head = packet[0] == PacketSys1   ? Sys1PacketSize
                                 : packet[0] == PacketSys2 ? Sys2PacketSize
                                                           : PacketHeaderSize;
        const std::vector<std::uint8_t> rest = peer.receive(head - 1);
        packet.insert(packet.end(), rest.begin(), rest.end());
        if (packet.size() < head)
            return false;
        if (packet[0] == PacketMethod) {
            const std::vector<std::uint8_t> body = peer.receive(std::size_t(getI32(&packet[13])));
            packet.insert(packet.end(), body.begin(), body.end());
            if (isRoundTrip(packet))
                return true;
        }
    }
    return false;
}
