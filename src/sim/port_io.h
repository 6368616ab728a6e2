// The serve loop's line on a simulator port (platform/sim_port.h): waits,
// writes and the clock go straight to the port. r94sim serves it as it is;
// --demo wraps its wait to hand the wheel over between two waits.
#pragma once
#include "platform/sim_port.h"
#include "sim/serve.h"

// ctx is the port; no plug hook (the caller adds one if it has a use for it).
SimIo PortIo(SimPort* port);
