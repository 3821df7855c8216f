// The earlier build's packet dispatchers and message handlers: KRCP methods
// 0 to 8 and KRAP, with the smaller set of method-6 sub-ids.
#pragma once

#include "orrin/connections.h"

namespace orrin {

// As the later build's dispatchers: 0, -3, -4, -5, -6 or -7.
int krcpDispatch(int con, Ring& ring);
int krapDispatch(int con, Ring& ring);
// Handles an application's Register packet (again, once it has a slot).
int registerApplication(int con, std::span<std::uint8_t> packet);

} // namespace orrin
