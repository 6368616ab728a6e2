// The terminal's whole control flow: arguments, start-up, the main loop and
// the shutdown, in the original order.
#pragma once

int RunTerminal(int argc, char** argv);
