/*
 * Arguments are copied unchanged; the null fflush covers every open output stream.
 */
#include <cstdio>

#include "platform/program.h"

std::vector<std::string> StartProgram(int argc, char** argv, const char*) {
  return std::vector<std::string>(argv, argv + argc);
}

void FlushProgramOutput() { std::fflush(nullptr); }
