/*
 * Reads settings from the command line and from "key = value" files, and words the help and error
 * texts around them. ParseArgs rearranges the arguments, runs getopt_long over them and records
 * each option as an index into the caller's specs; Describe words a failure. ReadConfigFile yields
 * entries with their line numbers, ReadSwitch and ReadNumber check single values, and their
 * reasons fit into OptionValueError. SettingOrigins keeps the place where each name was last set.
 * getopt_long works on process-wide variables, so two ParseArgs calls must not overlap.
 */
#include "platform/options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/printable.h"
#include "platform/small_file.h"

namespace {

// The long options whose name starts with `name` (the exact one alone when
// there is one), as getopt_long matches abbreviations.
std::vector<size_t> LongMatches(const std::string& name, std::span<const OptionSpec> specs) {
  std::vector<size_t> found;
  for (size_t i = 0; i < specs.size(); ++i) {
    const std::string s = specs[i].name;
    if (s == name) return {i};
    // An empty name would be a prefix of every option, so it matches none.
    if (!name.empty() && s.compare(0, name.size(), name) == 0) found.push_back(i);
  }
  return found;
}

// The first digit decides: "-5" and "-1x" count, "-" and "-x" do not.
bool IsNegativeNumber(const std::string& a) {
  return a.size() >= 2 && a[0] == '-' && std::isdigit(static_cast<unsigned char>(a[1]));
}

// Whether getopt_long will take the argument after `a` as a's value.
bool TakesNext(const std::string& a, std::span<const OptionSpec> specs) {
  // Must agree with the tables ParseArgs builds: if this said no for an option that takes a value,
  // the -5 of "--offset -5" would be moved away as an argument of its own.
  if (a.size() < 2 || a[0] != '-') return false;
  if (a[1] == '-') {
    if (a.find('=') != std::string::npos) return false;
    const std::vector<size_t> m = LongMatches(a.substr(2), specs);
    // An ambiguous or unknown name takes nothing, since getopt_long stops there with an error. A
    // refused long option reads a value only after '='.
    return m.size() == 1 && specs[m[0]].value && specs[m[0]].use != OptionUse::Refused;
  }
  for (size_t k = 1; k < a.size(); ++k) {
    const OptionSpec* s = nullptr;
    for (const OptionSpec& x : specs)
      if (x.letter && x.letter == a[k]) s = &x;
    if (!s) return false;  // an unknown letter ends the reading with an error
    // The first letter with a value claims the rest of the argument. With -o taking one, "-vofile"
    // already holds "file", while "-vo" ends at the letter and needs the next argument.
    if (s->value) return k + 1 == a.size();
  }
  return false;
}

std::string Dashed(const OptionSpec& s) { return std::string("--") + s.name; }

std::string Describe(int c, int optopt_was, const std::string& arg,
                     std::span<const OptionSpec> specs) {
  // Long option k has the code 256 + k, above any letter, so 258 means specs[2]. getopt_long
  // leaves such a code when the option is known but its value is missing or unwanted.
  if (optopt_was >= 256) {
    const OptionSpec& s = specs[static_cast<size_t>(optopt_was - 256)];
    return "option '" + Dashed(s) + (s.value ? "' needs a value" : "' takes no value");
  }
  if (optopt_was > 0) {
    const std::string letter = Printable(std::string("-") + static_cast<char>(optopt_was));
    return c == ':' ? "option '" + letter + "' needs a value" : "unknown option '" + letter + "'";
  }
  // Here optopt was 0: a long name that is unknown or fits several options. The part from '=' on
  // is cut off so that the value stays out of the message.
  const std::string name = arg.substr(0, arg.find('='));
  if (name.size() > 2) {
    const std::vector<size_t> m = LongMatches(name.substr(2), specs);
    if (m.size() > 1) {
      std::string all;
      for (size_t i : m) all += (all.empty() ? "" : ", ") + Dashed(specs[i]);
      return "ambiguous option '" + Printable(name) + "' (" + all + ")";
    }
  }
  return "unknown option '" + Printable(name) + "'";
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
    // The value travels with its option, so it is tested neither as a negative number nor as the
    // closing "--".
    if (TakesNext(argv[i], specs) && i + 1 < argc) all.push_back(argv[++i]);
  }
  // For "-1 -v x", where -v takes no value, the list becomes "-v x -- -1" after the program name.
  // One "--" serves both the caller's own trailing arguments and the numbers.
  if (i < argc || !numbers.empty()) all.push_back("--");
  // The first step skips the caller's "--", already added above.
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
    // With a null flag pointer getopt_long returns the last field, which leads back to the spec.
    longs.push_back({specs[k].name, has, nullptr, static_cast<int>(256 + k)});
    if (specs[k].letter) {
      shorts += specs[k].letter;
      if (specs[k].value) shorts += ':';
    }
  }
  longs.push_back({nullptr, 0, nullptr, 0});

  std::vector<char*> cargv;
  cargv.reserve(all.size() + 1);
  // These pointers lead into the strings of `all`, which must not change from here on.
  for (std::string& s : all) cargv.push_back(s.data());
  cargv.push_back(nullptr);
  const int n = static_cast<int>(all.size());
  optind = 0;  // a fresh start, also after an earlier call
  // Keeps getopt_long from printing its own message; Describe words it instead.
  opterr = 0;
  int at = 0;
  // `at` numbers options and positionals in one sequence, so that a caller can tell which came
  // first.
  for (;; ++at) {
    const int c = getopt_long(n, cargv.data(), shorts.c_str(), longs.data(), nullptr);
    if (c == -1) break;
    // The '-' that starts `shorts` makes getopt_long hand over a plain argument as code 1, in its
    // place among the options.
    if (c == 1) {
      out->positional.push_back(optarg);
      out->positional_at.push_back(at);
      continue;
    }
    if (c == '?' || c == ':') {
      // Describe needs the argument just for a long name it cannot resolve, and by then
      // getopt_long has stepped past it, hence the - 1.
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
    // Tells "--name=", with an empty value, from "--name" with none.
    hit.has_value = optarg != nullptr;
    if (optarg) hit.value = optarg;
    hit.at = at;
    out->options.push_back(hit);
  }
  // getopt_long stops at "--"; what follows is positional, with the negative numbers last.
  for (int k = optind; k < n; ++k, ++at) {
    out->positional.push_back(cargv[static_cast<size_t>(k)]);
    out->positional_at.push_back(at);
  }
  return true;
}

// Any slash will do, or a start such as in "ttyUSB0" or "COM3". The case counts: "com3" is not
// taken for a device.
bool LooksLikeDevicePath(const std::string& a) {
  return a.find('/') != std::string::npos || a.compare(0, 3, "tty") == 0 ||
         a.compare(0, 3, "COM") == 0;
}

namespace {

// `text` in lines of at most `width` columns, broken at blanks, never between
// an option and the word after it ("--mqtt-key FILE") nor before an option,
// so that no line is cut in an unreadable place and no continuation line
// starts with a dash.
std::vector<std::string> Wrap(const std::string& text, size_t width) {
  std::vector<std::string> words;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find(' ', at), text.size());
    // An empty word comes from a run of blanks, which thus shrinks to one.
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  // Glue an option to its neighbours into one unbreakable piece.
  std::vector<std::string> pieces;
  for (size_t k = 0; k < words.size(); ++k) {
    std::string piece = words[k];
    // `k` moves along while gluing, so the test looks at the last word taken: "use --mqtt-key FILE
    // now" becomes "use --mqtt-key FILE" and "now".
    while (k + 1 < words.size() && (words[k][0] == '-' || words[k + 1][0] == '-'))
      piece += " " + words[++k];
    pieces.push_back(piece);
  }
  std::vector<std::string> lines;
  std::string line;
  for (const std::string& p : pieces) {
    // The 1 is the joining blank. A piece wider than `width` gets a line to itself, uncut.
    if (!line.empty() && line.size() + 1 + p.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + p;
  }
  // An empty text still gives one empty line, without which OptionHelp would leave out the option
  // itself.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

std::string OptionHelp(std::span<const OptionSpec> specs, std::span<const ArgumentHelp> arguments) {
  std::vector<std::string> left, help;
  for (const ArgumentHelp& a : arguments) {
    left.push_back(std::string("  ") + a.name);
    help.push_back(a.help);
  }
  for (const OptionSpec& s : specs) {
    if (s.use == OptionUse::Refused) continue;
    // Six blanks stand in for "  -x, ", so that the long names line up with or without a letter.
    std::string l = s.letter ? std::string("  -") + s.letter + ", " : std::string("      ");
    l += Dashed(s);
    if (s.value) l += std::string(" ") + s.value;
    left.push_back(l);
    help.push_back(s.help);
  }
  size_t width = 0;
  for (const std::string& l : left) width = std::max(width, l.size());
  const size_t column = width + 2;
  std::string text;
  for (size_t k = 0; k < left.size(); ++k) {
    // Compared before subtracting, because a size_t difference would wrap round once the left
    // column outgrows kHelpWidth. The help text gets at least 20 columns.
    const std::vector<std::string> lines =
        Wrap(help[k], kHelpWidth > column + 20 ? kHelpWidth - column : 20);
    for (size_t i = 0; i < lines.size(); ++i)
      text += (i == 0 ? left[k] + std::string(column - left[k].size(), ' ')
                      : std::string(column, ' ')) +
              lines[i] + "\n";
  }
  return text;
}

namespace {

// UTF-16 as Windows' editors save it ("Unicode"): a byte-order mark, or the
// first line with every other byte zero (ASCII text without a mark).
bool LooksUtf16(const std::string& text) {
  if (text.size() >= 2 &&
      ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF')))
    return true;
  const std::string first = text.substr(0, text.find('\n'));
  // Below two bytes the test at the end would hold with no zero at all (0 == 0), and a file that
  // starts with an empty line would pass for UTF-16.
  if (first.size() < 2) return false;
  size_t even = 0, odd = 0;
  for (size_t i = 0; i < first.size(); ++i)
    if (first[i] == '\0') ++(i % 2 ? odd : even);
  // Zeros at the even places mean high byte first, at the odd places low byte first. Even places
  // round up, since the cut at '\n' can leave the zero half of the line break: "a" is then 00 61
  // 00, with 2 zeros of 3 bytes.
  return even == (first.size() + 1) / 2 || odd == first.size() / 2;
}

}  // namespace

// A missing file is a result of its own and leaves `error` alone. After an error in some line,
// `out` still holds the entries before it.
ConfigRead ReadConfigFile(const std::string& path, std::vector<ConfigEntry>* out,
                          std::string* error) {
  out->clear();
  SmallFile file;
  std::string why;
  switch (ReadSmallFile(path, kConfigFileLimit, &file, &why)) {
    case SmallRead::Missing: return ConfigRead::Missing;
    case SmallRead::Error:
      *error = Printable(path) + ": cannot read it: " + why;
      return ConfigRead::Error;
    case SmallRead::Ok: break;
  }
  std::string& text = file.text;
  if (LooksUtf16(text)) {
    *error = Printable(path) + ": the file is UTF-16; save it as UTF-8";
    return ConfigRead::Error;
  }
  // The UTF-8 mark would otherwise become part of the first key.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);

  int number = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // The last line may lack its line break.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A NUL would cut the value short wherever it is used as a C string.
    if (line.find('\0') != std::string::npos) {
      *error = Printable(path) + ":" + std::to_string(number) + ": a NUL byte in the line";
      return ConfigRead::Error;
    }
    // A '#' after a blank starts a comment to the end of the line.
    for (size_t h = line.find('#'); h != std::string::npos; h = line.find('#', h + 1))
      if (h == 0 || line[h - 1] == ' ' || line[h - 1] == '\t') {
        // "topic = a#b # note" keeps "a#b", as the first '#' follows no blank.
        line.erase(h);
        break;
      }
    line = Trim(line);
    // A ';' makes a comment just at the start of a line; further on it belongs to the value.
    if (line.empty() || line[0] == ';') continue;
    // The first '=' splits, so "a = b=c" gives the value "b=c".
    const size_t eq = line.find('=');
    ConfigEntry e;
    e.line = number;
    if (eq != std::string::npos) {
      e.key = Trim(line.substr(0, eq));
      e.value = Trim(line.substr(eq + 1));
    }
    // Reached both without any '=' and with nothing before it. An empty value passes: "key =" is
    // an entry.
    if (e.key.empty()) {
      *error = Printable(path) + ":" + std::to_string(number) + ": expected key = value";
      return ConfigRead::Error;
    }
    out->push_back(e);
  }
  return ConfigRead::Ok;
}

bool ReadSwitch(const char* value, bool* on, std::string* why) {
  // A switch named without a value is turned on.
  if (!value) {
    *on = true;
    return true;
  }
  std::string v = value;
  // tolower is undefined for negative values, which a plain char above 127 can have; hence the
  // cast.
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
  // strtol itself would accept leading blanks and a sign; asking for a digit first rules them out,
  // along with the empty string.
  if (!value || !std::isdigit(static_cast<unsigned char>(value[0]))) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would spoil a
  // good number.
  errno = 0;
  const long v = std::strtol(value, &end, 10);
  // `*end` catches trailing text such as "12x". The ERANGE test matters when `hi` is LONG_MAX, the
  // very value strtol returns on overflow. `*n` stays as it was on failure.
  if (*end != 0 || errno == ERANGE || v < lo || v > hi) return false;
  *n = v;
  return true;
}

std::string OptionValueError(const OptionSpec& spec, const std::string& value,
                             const std::string& why) {
  // `why` continues the sentence: "option '--port' takes a whole number from 1 to 9, not 'x'".
  return "option '" + Dashed(spec) + "' " + why +
         (value.empty() ? "" : ", not '" + Printable(value) + "'");
}

std::string ConfigError(const std::string& path, const ConfigEntry& e, const std::string& what) {
  return Printable(path + ":" + std::to_string(e.line) + ": " + what);
}

void SettingOrigins::Note(const std::string& name, const std::string& file, int line) {
  // A repeated name overwrites its origin and gets a higher order, so the last setting counts.
  by_name[name] = {file, line, ++count};
}

std::string SettingOrigins::Where(std::initializer_list<std::string_view> names) const {
  const SettingOrigin* latest = nullptr;
  for (std::string_view n : names) {
    const auto it = by_name.find(n);
    // The highest order wins, whatever the order of `names`.
    if (it != by_name.end() && (!latest || it->second.order > latest->order)) latest = &it->second;
  }
  // When the latest setting has no file the prefix is empty, even if an earlier one among `names`
  // came from a file.
  if (!latest || latest->file.empty()) return "";
  return Printable(latest->file) + ":" + std::to_string(latest->line) + ": ";
}
