/*
 * Turns an argument vector into table indices with values, and a configuration file into keys with
 * line numbers; storing them is left to the header's templates and the table's setters. ParseArgs
 * first rewrites the arguments so that negative numbers survive getopt_long, then maps the
 * returned codes back to table entries. Failures come back as text for the caller to show.
 * getopt_long keeps its position in globals, so two threads must not be in ParseArgs at once.
 */
#include "platform/options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The long options whose name starts with `name` (the exact one alone when
// there is one), as getopt_long matches abbreviations.
std::vector<size_t> LongMatches(const std::string& name, std::span<const OptionSpec> specs) {
  std::vector<size_t> found;
  for (size_t i = 0; i < specs.size(); ++i) {
    const std::string s = specs[i].name;
    // An exact name wins over longer ones: with "log" and "log-file" in the table, "log" gives one
    // match, "log-f" the other, and "lo" both.
    if (s == name) return {i};
    if (!name.empty() && s.compare(0, name.size(), name) == 0) found.push_back(i);
  }
  return found;
}

// Looks at two characters only: "-1" and "-5x" count, "-" and "-.5" do not.
bool IsNegativeNumber(const std::string& a) {
  return a.size() >= 2 && a[0] == '-' && std::isdigit(static_cast<unsigned char>(a[1]));
}

// Whether getopt_long will take the argument after `a` as a's value.
bool TakesNext(const std::string& a, std::span<const OptionSpec> specs) {
  if (a.size() < 2 || a[0] != '-') return false;
  if (a[1] == '-') {
    if (a.find('=') != std::string::npos) return false;
    const std::vector<size_t> m = LongMatches(a.substr(2), specs);
    return m.size() == 1 && specs[m[0]].value && specs[m[0]].use != OptionUse::Refused;
  }
  // Walks a cluster of letters: switches are passed over, and the first letter with a value takes
  // the rest of the argument, or the next argument when nothing is left. With v a switch and d
  // taking a value, "-vd" takes the next one, "-vdx" does not.
  for (size_t k = 1; k < a.size(); ++k) {
    const OptionSpec* s = nullptr;
    for (const OptionSpec& x : specs)
      if (x.letter && x.letter == a[k]) s = &x;
    if (!s) return false;  // an unknown letter ends the reading with an error
    if (s->value) return k + 1 == a.size();
  }
  return false;
}

std::string Dashed(const OptionSpec& s) { return std::string("--") + s.name; }

// For a long option with a missing or unwanted value optopt holds its code, 256 or more here; for
// a short one, the letter; for an unknown or ambiguous long name, 0. That last case needs the
// argument's text, cut at '=' so that the value stays out of the message.
std::string Describe(int c, int optopt_was, const std::string& arg,
                     std::span<const OptionSpec> specs) {
  if (optopt_was >= 256) {
    const OptionSpec& s = specs[static_cast<size_t>(optopt_was - 256)];
    return "option '" + Dashed(s) + (s.value ? "' needs a value" : "' takes no value");
  }
  if (optopt_was > 0) {
    const std::string letter = std::string("-") + static_cast<char>(optopt_was);
    return c == ':' ? "option '" + letter + "' needs a value" : "unknown option '" + letter + "'";
  }
  const std::string name = arg.substr(0, arg.find('='));
  if (name.size() > 2) {
    const std::vector<size_t> m = LongMatches(name.substr(2), specs);
    if (m.size() > 1) {
      std::string all;
      for (size_t i : m) all += (all.empty() ? "" : ", ") + Dashed(specs[i]);
      return "ambiguous option '" + name + "' (" + all + ")";
    }
  }
  return "unknown option '" + name + "'";
}

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

}  // namespace

bool ParseArgs(int argc, const char* const* argv, std::span<const OptionSpec> specs,
               ParsedArgs* out, std::string* error) {
  out->options.clear();
  out->positional.clear();
  // getopt_long would read "-1" as the letter 1: such arguments move behind
  // a "--", where they stay arguments. Their order among the arguments does
  // not matter to either program.
  std::vector<std::string> all = {argc > 0 ? argv[0] : "r94"};
  std::vector<std::string> numbers;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (IsNegativeNumber(argv[i])) {
      numbers.push_back(argv[i]);
      continue;
    }
    all.push_back(argv[i]);
    // A value is copied along with its option before the number test sees it, so "--offset -1"
    // keeps -1 in place when the option takes a value.
    if (TakesNext(argv[i], specs) && i + 1 < argc) all.push_back(argv[++i]);
  }
  // i rests on the user's own "--" or on argc, and the ++i below steps over the former. With v a
  // switch, "-1 -v 2" becomes "-v 2 -- -1".
  if (i < argc || !numbers.empty()) all.push_back("--");
  for (++i; i < argc; ++i) all.push_back(argv[i]);
  all.insert(all.end(), numbers.begin(), numbers.end());

  std::vector<option> longs;
  std::string shorts = "-:";  // arguments returned in order; ':' for a missing value
  for (size_t k = 0; k < specs.size(); ++k) {
    // A refused option takes its value only after '=', so that a value given
    // apart is never read as one (it is refused with the option anyway).
    const int has = specs[k].use == OptionUse::Refused ? optional_argument
                    : specs[k].value                   ? required_argument
                                                       : no_argument;
    // Codes from 256 up cannot collide with a letter, and subtracting 256 gives the table index
    // back.
    longs.push_back({specs[k].name, has, nullptr, static_cast<int>(256 + k)});
    if (specs[k].letter) {
      shorts += specs[k].letter;
      if (specs[k].value) shorts += ':';
    }
  }
  longs.push_back({nullptr, 0, nullptr, 0});

  // These pointers lead into the strings of `all`, which must not change until the parsing is
  // done.
  std::vector<char*> cargv;
  cargv.reserve(all.size() + 1);
  for (std::string& s : all) cargv.push_back(s.data());
  cargv.push_back(nullptr);
  const int n = static_cast<int>(all.size());
  optind = 0;  // a fresh start, also after an earlier call
  opterr = 0;
  for (;;) {
    const int c = getopt_long(n, cargv.data(), shorts.c_str(), longs.data(), nullptr);
    if (c == -1) break;
    if (c == 1) {
      out->positional.push_back(optarg);
      continue;
    }
    if (c == '?' || c == ':') {
      const std::string arg = optind >= 1 && optind <= n ? cargv[optind - 1] : "";
      *error = Describe(c, optopt, arg, specs);
      return false;
    }
    size_t spec = 0;
    if (c >= 256) {
      spec = static_cast<size_t>(c - 256);
    } else {
      while (spec < specs.size() && specs[spec].letter != c) ++spec;
    }
    OptionHit hit;
    hit.spec = spec;
    // Keeps "--name=" (an empty value) apart from a switch: ApplyArgs hands the setter "" for the
    // one and nullptr for the other.
    hit.has_value = optarg != nullptr;
    if (optarg) hit.value = optarg;
    out->options.push_back(hit);
  }
  // getopt_long stops at "--" with optind just behind it, so the user's remaining arguments and
  // then the moved numbers are collected here.
  for (int k = optind; k < n; ++k) out->positional.push_back(cargv[static_cast<size_t>(k)]);
  return true;
}

bool LooksLikeDevicePath(const std::string& a) {
  return a.find('/') != std::string::npos || a.compare(0, 3, "tty") == 0 ||
         a.compare(0, 3, "COM") == 0;
}

std::string OptionHelp(std::span<const OptionSpec> specs, std::span<const ArgumentHelp> arguments) {
  std::vector<std::string> left, help;
  for (const ArgumentHelp& a : arguments) {
    left.push_back(std::string("  ") + a.name);
    help.push_back(a.help);
  }
  for (const OptionSpec& s : specs) {
    if (s.use == OptionUse::Refused) continue;
    // Six blanks take the place of "  -x, ", so the long names line up.
    std::string l = s.letter ? std::string("  -") + s.letter + ", " : std::string("      ");
    l += Dashed(s);
    if (s.value) l += std::string(" ") + s.value;
    left.push_back(l);
    help.push_back(s.help);
  }
  size_t width = 0;
  // The help column starts two blanks after the longest left part: with parts of 10 and 17 bytes
  // it starts at 19, and the shorter part gets 9 blanks.
  for (const std::string& l : left) width = std::max(width, l.size());
  std::string text;
  for (size_t k = 0; k < left.size(); ++k)
    text += left[k] + std::string(width + 2 - left[k].size(), ' ') + help[k] + "\n";
  return text;
}

ConfigRead ReadConfigFile(const std::string& path, std::vector<ConfigEntry>* out,
                          std::string* error) {
  out->clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    // A missing file leaves `error` untouched, so a caller can treat the file as optional.
    if (errno == ENOENT) return ConfigRead::Missing;
    *error = path + ": cannot read it: " + std::strerror(errno);
    return ConfigRead::Error;
  }
  std::string text;
  char buf[4096];
  size_t r;
  while ((r = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, r);
  const bool failed = std::ferror(f) != 0;
  // Saved before fclose can overwrite it.
  const int err = errno;
  std::fclose(f);
  if (failed) {
    *error = path + ": cannot read it: " + std::strerror(err);
    return ConfigRead::Error;
  }

  int number = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A '#' after a blank starts a comment to the end of the line.
    for (size_t h = line.find('#'); h != std::string::npos; h = line.find('#', h + 1))
      if (h == 0 || line[h - 1] == ' ' || line[h - 1] == '\t') {
        // A '#' inside a word stays: "a = b#c" keeps b#c, while "a = b #c" gives b.
        line.erase(h);
        break;
      }
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    // Only the first '=' splits, so "a = b=c" gives the value b=c. A line without one leaves the
    // key empty and ends in the error below.
    const size_t eq = line.find('=');
    ConfigEntry e;
    e.line = number;
    if (eq != std::string::npos) {
      e.key = Trim(line.substr(0, eq));
      e.value = Trim(line.substr(eq + 1));
    }
    if (e.key.empty()) {
      *error = path + ":" + std::to_string(number) + ": expected key = value";
      return ConfigRead::Error;
    }
    // Repeated keys stay in file order, so ApplyConfig stores the last one last.
    out->push_back(e);
  }
  return ConfigRead::Ok;
}

bool ReadSwitch(const char* value, bool* on, std::string* why) {
  if (!value) {
    *on = true;
    return true;
  }
  // An empty string is not nullptr: "key =" in a file is refused, while a bare switch means yes.
  std::string v = value;
  for (char& ch : v) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (v == "yes" || v == "true" || v == "on" || v == "1") {
    *on = true;
    return true;
  }
  if (v == "no" || v == "false" || v == "off" || v == "0") {
    *on = false;
    return true;
  }
  *why = "takes yes or no";
  return false;
}

bool ReadNumber(const char* value, long lo, long hi, long* n, std::string* why) {
  *why = "takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
  // strtol would skip blanks and accept a sign, so " 5", "+5" and "-5" are turned away first.
  if (!value || !std::isdigit(static_cast<unsigned char>(value[0]))) return false;
  char* end = nullptr;
  // strtol leaves errno alone on success, so an old ERANGE would otherwise look like an overflow.
  errno = 0;
  const long v = std::strtol(value, &end, 10);
  if (*end != 0 || errno == ERANGE || v < lo || v > hi) return false;
  *n = v;
  return true;
}

std::string OptionValueError(const OptionSpec& spec, const std::string& value,
                             const std::string& why) {
  return "option '" + Dashed(spec) + "' " + why + (value.empty() ? "" : ", not '" + value + "'");
}

std::string ConfigError(const std::string& path, const ConfigEntry& e, const std::string& what) {
  return path + ":" + std::to_string(e.line) + ": " + what;
}
