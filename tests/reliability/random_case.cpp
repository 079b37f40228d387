// The random case generator.
#include "reliability/random_case.h"

#include "support/messages.h"

namespace novra {
namespace {

constexpr int kNets[] = {250, 2, 0, -1, 32767, -32768, 5020};
// address_token narrows a node to 16 bits with a sign, so 65535 and -1 print alike as -1, while
// 300 stays 300.
constexpr int kNodes[] = {10, 1, 0, -1, 300, 65535};

// N is deduced from the array, so the index is in range whatever the list's length. A value listed
// twice is drawn twice as often.
template <typename T, std::size_t N>
T pick_of(Choices& c, const T (&items)[N]) {
  return items[c.below(N)];
}

// An empty alphabet stands for all 256 byte values. One choice is drawn for each byte, and n of 0
// draws none and gives an empty string.
std::string random_bytes(Choices& c, std::size_t n, std::string_view alphabet = {}) {
  std::string bytes;
  for (std::size_t i = 0; i < n; ++i) {
    bytes += alphabet.empty() ? static_cast<char>(c.below(256))
                              : alphabet[c.below(static_cast<uint32_t>(alphabet.size()))];
  }
  return bytes;
}

// Half the addresses are 250/10, so that messages and arguments meet often.
int net_of(Choices& c) { return c.percent(50) ? 250 : pick_of(c, kNets); }
// The list holds 10 as well, so a node is 10 in 1/2 + 1/2 * 1/6 = 7/12 of draws. A net is 250 in
// 1/2 + 1/2 * 1/7 = 4/7, and both come together in a third of them.
int node_of(Choices& c) { return c.percent(50) ? 10 : pick_of(c, kNodes); }

// Both address_token and message_bytes draw from this list, so the same odd spelling, such as
// "05", can stand in an argument and in a TOPT line of one case.
std::string point_text(Choices& c) { return c.pick({"5", "0", "05", "12", " 5", "5 ", "", "x", "1"}); }

// One address argument: what an operator types, and what a careless one does.
std::string address_token(Choices& c) {
  // Net and node are drawn in statements of their own, which fixes their order, and before the
  // switch, so the forms that ignore them use up the same choices.
  const std::string net = std::to_string(net_of(c));
  const std::string node = std::to_string(static_cast<int16_t>(node_of(c)));
  switch (c.below(13)) {
    case 0: return net + "/" + node;
    case 1: return net + "/" + node + "." + point_text(c);
    case 2: return net + "/" + node + ".0";
    case 3: return net + "/" + node + ".ALL";
    case 4: return net + "/ALL";
    case 5: return c.pick({"*", "*/ALL", "*250/10"});
    case 6: return c.pick({"10", ".5", "300", "H", "0"});  // a bare node
    case 7: return c.pick({"250/all", "250/10.all", "2/1.all"});
    case 8: return "0" + net + "/" + node;
    case 9: return random_bytes(c, 1 + c.below(8), "0123456789/.*ACFHLX%&-");
    case 10: return net + "/" + node + ".05";
    case 11: return net + "/" + node + "." + point_text(c) + ".ALL";
    default: return "250/10";
  }
}

std::string switch_token(Choices& c) {
  std::string token;
  // One switch in 60% of tokens, two in 40% * 75% = 30%, three in the remaining 10%. An entry such
  // as "/XC/XH" counts as one part here, so a token can hold up to six switches.
  const uint32_t parts = c.percent(60) ? 1 : c.percent(75) ? 2 : 3;
  for (uint32_t i = 0; i < parts; ++i) {
    token += c.pick({"/C", "/H", "/XC", "/XH", "/F", "/C", "/H", "/XC/XH", "/X", "/Q", "/CRASH",
                     "/HOLD", "/c", "/xh", "/C/F", "/F/H"});
  }
  return token;
}

std::vector<std::string> command_line(Choices& c) {
  std::vector<std::string> tokens;
  const uint32_t addresses = c.percent(5) ? 0 : 1 + c.below(4);
  for (uint32_t i = 0; i < addresses; ++i) tokens.push_back(address_token(c));
  if (c.percent(85)) tokens.push_back(switch_token(c));
  // The test for an empty list guards below(), which needs n of at least 1. The position is below
  // size(), so this switch goes in front of an existing token and not at the end.
  if (c.percent(10) && !tokens.empty()) {
    tokens.insert(tokens.begin() + c.below(static_cast<uint32_t>(tokens.size())), switch_token(c));
  }
  if (c.percent(8)) tokens.push_back(c.pick({"300", ".1", "/C"}));
  // The other 20% go on to be regrouped: the tokens stay in order, but where one argument ends and
  // the next begins changes.
  if (c.percent(80)) return tokens;
  // As a shell may pass them: several in one argument, with runs of blanks, tabs, empty ones.
  std::vector<std::string> args;
  for (const std::string& token : tokens) {
    // Joins the token to the argument before it, so "250/10" and "/C" can become the single
    // argument "250/10 /C". The first token has nothing to join.
    if (!args.empty() && c.percent(40)) {
      args.back() += c.pick({" ", "   ", "\t"}) + token;
    } else {
      args.push_back(c.percent(10) ? " " + token + " " : token);
    }
    // An empty argument is then the last one, so the next token may be joined to it and give an
    // argument that starts with a blank.
    if (c.percent(3)) args.emplace_back();
  }
  return args;
}

std::string number_part(Choices& c) {
  // Each limit below is a running total, so a form's share is the difference from the limit before
  // it: 55% plain, 62 - 55 = 7% with leading zeros, and the last 10% any number from 1 to 32767.
  const uint32_t k = c.below(100);
  const std::string d = std::to_string(1 + c.below(300));
  if (k < 55) return d;
  if (k < 62) return "00" + d;
  if (k < 66) return d + "ABC";
  if (k < 69) return "ABC";
  if (k < 71) return "0";
  if (k < 73) return "-5";
  if (k < 75) return c.pick({"&H1F", "&O17", "&17", "&HFFFF"});
  if (k < 77) return c.pick({"1E2", "15E-1", "2D1", "25E-1"});
  if (k < 79) return c.pick({"7%", "99999%", "1E2%", "7&", "7!", "7#", "1E2&"});
  if (k < 80) return c.pick({"40000", "99999", "-40000", "1E5", "99999999"});
  if (k < 85) return "+" + d;
  if (k < 90) return random_bytes(c, 1 + c.below(8), "0123456789ABCDEF&%!#+-EDH");
  return std::to_string(1 + c.below(32767));
}

std::string file_name(Choices& c) {
  // Holds the base name to the eight characters of a DOS 8.3 name. The longest parts number_part
  // makes, such as "99999999", just fit.
  std::string name = number_part(c).substr(0, 8);
  const uint32_t k = c.below(100);
  if (k < 80) return name + ".MSG";
  if (k < 90) return name + ".msg";
  if (k < 95) return name + ".Msg";
  if (k < 97) return "." + name + ".MSG";  // hidden
  // The entry "MSG" has no dot, so 17 becomes "17MSG", a name without an extension.
  return name + c.pick({".MSX", ".MS", ".TXT", ".MSGS", "MSG", ".MSG.BAK"});
}

// Overwrites in place and does not insert, so bytes after the written piece keep their offsets.
std::string put_at(std::string bytes, std::size_t at, std::string_view what) {
  // Must come before replace(), which throws when the offset lies past the end. For "abc", offset
  // 5 and "xy" the string first grows to 7 with blanks and ends as "abc  xy".
  if (bytes.size() < at + what.size()) bytes.resize(at + what.size(), ' ');
  bytes.replace(at, what.size(), what);
  return bytes;
}

// Builds a valid message first and damages it afterwards, so most cases differ from a good message
// in one chosen way.
std::string message_bytes(Choices& c) {
  const uint32_t kind = c.below(100);
  if (kind < 5) return "";
  // 1 to 189 bytes, always short of the 190 that add_messages asks for before it reads an
  // attribute word.
  if (kind < 15) return random_bytes(c, 1 + c.below(189));

  MessageFields fields;
  fields.net = net_of(c);
  fields.node = node_of(c);
  fields.attr = static_cast<uint16_t>(c.below(65536));
  // Left random, the two bits are both clear in only a quarter of messages; with this mask it is
  // 70% + 30% / 4 = 77.5%.
  if (c.percent(70)) fields.attr &= static_cast<uint16_t>(~0x000C);  // unsent and unreceived
  fields.text = c.percent(50) ? "Hello\r" : random_bytes(c, c.below(1200));
  const std::string point = point_text(c);
  // One draw decides where the TOPT line goes. Values below 35 change the text before the message
  // is built, 35 to 41 write over the finished bytes, and from 42 on no line is added.
  const uint32_t topt = c.below(100);
  if (topt < 25) {
    fields.text = "\x01TOPT " + point + "\r" + fields.text;
  } else if (topt < 28) {
    fields.text = "\x01TOPT " + point + "\n" + fields.text + "\r";  // ended by a line feed alone
  } else if (topt < 30) {
    fields.text = "\x01topt " + point + "\r" + fields.text;  // not a TOPT line: lower case
  } else if (topt < 31) {
    fields.text = "\x01TOPT" + point + "\r" + fields.text;  // no blank after the letters
  } else if (topt < 34) {
    // Two TOPT lines in one message, the first with point 3, so it matters which of them a reader
    // takes.
    fields.text = "\x01TOPT 3\r\x01TOPT " + point + "\r" + fields.text;
  } else if (topt < 35 && c.percent(30)) {
    fields.text = "\x01TOPT " + point;  // no CR: the point cannot be cut
  }
  std::string bytes = make_message(fields);
  if (topt >= 35 && topt < 38) bytes = put_at(bytes, 72, "\x01TOPT " + point + "\r");  // subject
  // The offset is 1015 to 1023. For point "5" the line is 8 bytes: at 1015 it ends at 1022 and
  // fits whole, at 1023 only its first byte lies within the 1024. put_at fills a shorter message
  // with blanks up to there.
  if (topt >= 38 && topt < 42) {
    // Across the end of the 1024 bytes that are read.
    bytes = put_at(bytes, 1015 + c.below(9), "\x01TOPT " + point + "\r");
  }
  // Leaves 190 to 229 bytes. As the last step it can also cut off a line placed at 1015 or later,
  // while one written at 72 stays.
  if (c.percent(10)) bytes.resize(190 + c.below(40), ' ');  // cut short after the header
  return bytes;
}

std::string config_text(Choices& c, const std::string& folder, std::optional<std::string>& scanned) {
  // Holds for the cases of the first switch, whose first line names the folder in some spelling.
  // The caller uses only whether a value is set and puts in the real name itself.
  scanned = folder;
  // Configuration lines use DOS separators, so "MAIL/NET" is written as "MAIL\NET".
  const std::string dos = [&] {
    std::string d = folder;
    for (char& ch : d) {
      if (ch == '/') ch = '\\';
    }
    return d;
  }();
  switch (c.below(14)) {
    case 0: return dos + "\r\n";
    case 1: return dos;
    case 2: return dos + "\\\r\n";
    case 3: return "\"" + dos + "\"\r\n";
    case 4: return "  " + dos + "  ,rest of the line\r\nsecond line\r\n";
    case 5: return "\t" + dos + "\r\n";
    case 6: return ".\\" + dos + "\r\n";
    // The literal is split because the "a" of "after" is a hexadecimal digit and would otherwise
    // be read as part of the \x1a escape.
    case 7: return dos + "\x1a" + "after the end";
    case 8: return dos + "\r\nOTHER\r\n";
    case 9: return dos + "\nXYZ\n";  // a Linux editor's line ends
    case 10: return dos + "\n\rXYZ\r\n";
    default: break;
  }
  // From here no folder is promised. Random text might still happen to name one, and an empty
  // value makes no claim about it.
  scanned.reset();
  switch (c.below(6)) {
    case 0: return "NOSUCH\r\n";
    case 1: return "";
    case 2: return "   ";
    case 3: return ",NETMAIL";
    case 4: return "\n" + dos + "\r\n";  // an empty first line
    default: return random_bytes(c, c.below(40), "NETMAIL\\/\" ,\r\n\t\x1a\x00.:*?");
  }
}

void add_messages(Choices& c, MemoryFileSystem& files, const std::string& folder, uint32_t count,
                  RunCase& rc) {
  // The current folder gets no prefix at all, since "/17.MSG" would be another path than "17.MSG".
  const std::string prefix = folder.empty() ? "" : folder + "/";
  std::set<std::string> used;
  for (uint32_t i = 0; i < count; ++i) {
    const std::string name = file_name(c);
    // Skips a repeated name, so count is an upper limit. Names are compared with their case:
    // 17.MSG and 17.msg can both be added.
    if (!used.insert(name).second) continue;
    if (c.percent(3)) {
      files.add_folder(prefix + name);  // a folder named like a message
      rc.description += "  folder " + prefix + name + "\n";
      continue;
    }
    const bool read_only = c.percent(10);
    const std::string bytes = message_bytes(c);
    files.add_file(prefix + name, bytes, !read_only);
    if (read_only) rc.read_only.insert(prefix + name);
    // The attribute is shown only from 190 bytes on, because a shorter file does not hold a whole
    // header to read it from.
    rc.description += "  " + prefix + name + " (" + std::to_string(bytes.size()) + " bytes" +
                      (read_only ? ", read-only" : "") +
                      (bytes.size() >= 190 ? ", attr " + std::to_string(attribute_of(bytes)) : "") + ")\n";
  }
}

}  // namespace

// The list must not be empty, as below(0) would divide by zero. Repeating an entry is how callers
// give it more weight.
std::string Choices::pick(std::initializer_list<std::string_view> items) {
  return std::string(items.begin()[below(static_cast<uint32_t>(items.size()))]);
}

uint32_t SeededChoices::below(uint32_t n) {
  state_ += 0x9E3779B97F4A7C15ULL;
  uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  // A plain remainder, because the distributions of the standard library may give different
  // numbers on different platforms. With 64 bits the bias is negligible.
  return static_cast<uint32_t>(z % n);
}

uint32_t ByteChoices::below(uint32_t n) {
  uint32_t value = 0;
  // Takes as many bytes as n - 1 needs: none for n = 1, one for 100, two for 300. The first byte
  // is the high one, so 0x01 0x2C with n = 300 is 300, which becomes 0. Missing bytes count as 0,
  // so percent(p) is then true for each p above 0.
  for (uint32_t span = n - 1; span != 0; span >>= 8) {
    value = (value << 8) | (at_ < size_ ? data_[at_++] : 0);
  }
  return value % n;
}

void add_random_folder(Choices& c, MemoryFileSystem& files, const std::string& folder,
                       RunCase& rc) {
  if (!folder.empty()) files.add_folder(folder);

  add_messages(c, files, folder, c.below(20), rc);
  // Files the run must never touch: other kinds in the scanned folder, messages elsewhere.
  const std::string prefix = folder.empty() ? "" : folder + "/";
  if (c.percent(30)) files.add_file(prefix + c.pick({"README.TXT", "17.PKT", "AREAS.BBS"}), "keep me\r\n");
  // The second set goes where the configuration does not point: to OTHER when the current folder
  // is scanned, otherwise to the current folder. Its names are recorded in rc like the others.
  if (c.percent(20)) add_messages(c, files, folder.empty() ? "OTHER" : "", 1 + c.below(4), rc);
}

RunCase make_random_case(Choices& c, MemoryFileSystem& files) {
  RunCase rc;
  rc.args = command_line(c);

  const std::string folder = c.pick({"", "", "NETMAIL", "NETMAIL", "netmail", "MAIL/NET"});
  std::string cfg;
  const bool has_cfg = !folder.empty() || c.percent(20);
  // An empty string is a value here and means the current folder, which is what a run without a
  // configuration scans. That differs from no value, which means unknown.
  rc.scanned_folder = "";
  if (has_cfg) {
    // The current folder named as "."; a folder spelled in lower case found by its upper-case
    // name.
    const std::string named = folder.empty() ? "." : folder == "netmail" ? "NETMAIL" : folder;
    cfg = config_text(c, named, rc.scanned_folder);
    // Replaces the spelling used in the file by the name in the file system: "." becomes "" and
    // "NETMAIL" may become "netmail".
    if (rc.scanned_folder) rc.scanned_folder = folder;
    files.add_file(c.percent(5) ? "novra.cfg" : "NOVRA.CFG", cfg);
  }
  add_random_folder(c, files, folder, rc);

  // add_random_folder has already written the file list into the description, so the arguments and
  // configuration are put in front of it.
  rc.description = "args:" + [&] {
    std::string joined;
    for (const auto& a : rc.args) joined += " [" + a + "]";
    return joined;
  }() + "\nNOVRA.CFG: " + (has_cfg ? "[" + cfg + "]" : "none") + "\n" + rc.description;
  return rc;
}

}  // namespace novra
