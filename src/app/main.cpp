/*
 * Hands the command line to RunTerminal, whose result becomes the exit status.
 */
#include "app/terminal.h"

int main(int argc, char** argv) { return RunTerminal(argc, argv); }
