// The handlers only applications use: Register, DeRegister and
// point-to-point messages.
#pragma once

#include <cstdint>
#include <span>

int handleRegister(int con, std::span<std::uint8_t> packet);
int handleDeRegister(int con, std::span<std::uint8_t> packet);
int handlePointToPoint(int con, std::span<std::uint8_t> packet);
