// A round trip through the server for loopback tests: a point-to-point
// message from a browser to its own avatar comes back to that browser alone,
// after everything the server did before it. Waiting for it replaces waiting
// for a quiet moment, so a check that nothing arrived can fail.
#pragma once

#include "codec.h"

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
