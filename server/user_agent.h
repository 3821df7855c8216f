// User agents and auras: the participants' records and who is inside whose
// visual and audio aura.
#pragma once

#include "config.h"

#include <array>

class UserAgent;

// Cell [o][t] (o != t): bit 1 when t is inside o's visual aura, bit 2 when
// inside its audio aura.
struct AuraMatrix {
    std::array<std::array<int, MaxUserSlots>, MaxUserSlots> cells{};
};
