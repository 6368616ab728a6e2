/*
 * Turns the argument strings StartProgram returns into a null-terminated array of pointers into
 * them, and ends with the status RunTerminal gives.
 */
#include <string>
#include <vector>

#include "app/terminal.h"
#include "platform/program.h"

int main(int argc, char** argv) {
  std::vector<std::string> args = StartProgram(argc, argv, "r94panel");
  std::vector<char*> utf8;
  utf8.reserve(args.size() + 1);
  for (std::string& a : args) utf8.push_back(a.data());
  utf8.push_back(nullptr);
  return RunTerminal(static_cast<int>(args.size()), utf8.data());
}
