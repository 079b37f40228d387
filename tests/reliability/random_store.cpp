// The random JAM bases, outbounds and command lines.
#include "reliability/random_store.h"

#include <cstdio>
#include <set>

#include "bso/busy_flag.h"
#include "jam/format.h"
#include "support/packets.h"

namespace novra {
namespace {

// Few addresses, so that messages, nodes and the command line meet often.
constexpr int kZones[] = {1, 2, 3};
// 250 fills half of this list and 2 half of the next, so about a quarter of the addresses drawn
// are 250/2.
constexpr int kNets[] = {250, 250, 251, 1};
constexpr int kNodes[] = {2, 2, 3, 1};

template <typename T, std::size_t N>
T pick_of(Choices& c, const T (&items)[N]) {
  return items[c.below(N)];
}

std::string random_bytes(Choices& c, std::size_t n) {
  std::string bytes;
  for (std::size_t i = 0; i < n; ++i) bytes += static_cast<char>(c.below(256));
  return bytes;
}

// after_an_address tells whether an earlier token can supply the net for a bare node.
std::string address_token(Choices& c, bool after_an_address) {
  const std::string zone = c.percent(60) ? "" : std::to_string(pick_of(c, kZones)) + ":";
  const std::string net = std::to_string(pick_of(c, kNets));
  const std::string node = std::to_string(pick_of(c, kNodes));
  // With 9 the default case cannot be reached, so the first address is not a bare node. Cases 0, 1
  // and 8 give the same plain form, three draws in nine, or three in ten for later addresses.
  switch (c.below(after_an_address ? 10 : 9)) {
    case 0:
    case 1: return zone + net + "/" + node;
    case 2: return zone + net + "/" + node + c.pick({".0", ".5", ".05"});
    case 3: return zone + net + "/" + node + ".ALL";
    case 4: return zone + net + "/ALL";
    case 5: return zone + "*/ALL";
    case 6: return c.pick({"0250/2", "250/02", "H", "250/2.x", "2:250", "250/ALL.5", "*"});
    case 7: return c.pick({"250/2.all", "250/all", "*/all"});
    case 8: return zone + net + "/" + node;
    default: return node;  // a bare node: the net of the address before it
  }
}

std::string switch_token(Choices& c) {
  std::string token;
  const uint32_t parts = c.percent(70) ? 1 : 2;
  for (uint32_t i = 0; i < parts; ++i) {
    token += c.pick({"/C", "/H", "/XC", "/XH", "/XC/XH", "/C", "/H", "/XC", "/XH", "/F", "/C/F",
                     "/H/F", "/XC/XH/F", "/Q", "/c", "/xh", "/C/H"});
  }
  return token;
}

// The brackets make empty arguments and blanks at the ends visible in a failure message.
std::string shown(const std::vector<std::string>& args) {
  std::string joined = "args:";
  for (const std::string& a : args) joined += " [" + a + "]";
  return joined + "\n";
}

// Options that change what a run says, never what it does.
void add_output_options(Choices& c, std::vector<std::string>& args) {
  // Each option is drawn by itself, so a run can have none of them, all four or any mix.
  for (const char* option : {"--quiet", "--plain", "--exit-status", "--no-pause"}) {
    if (c.percent(15)) args.emplace_back(option);
  }
}

// A JAM destination: ZONE:NET/NODE with or without a point and a domain, one without its zone,
// and malformed ones.
std::string jam_destination(Choices& c) {
  const uint32_t k = c.below(100);
  // One choice a statement: the operands of + are taken in no fixed order.
  const std::string net = std::to_string(pick_of(c, kNets));
  // The same net and node lists serve the command line, so that a destination often matches an
  // address given there.
  const std::string net_node = net + "/" + std::to_string(pick_of(c, kNodes));
  const std::string zone = std::to_string(pick_of(c, kZones)) + ":";
  const std::string point = c.percent(70) ? "" : c.pick({".0", ".5"});
  if (k < 75) return zone + net_node + point;
  // The last domain contains an escape sequence that clears a terminal, so stored data can carry
  // control characters and not only odd spellings.
  if (k < 82) return zone + net_node + point + c.pick({"@fidonet", "@FidoNet", "@x\x1b[2J"});
  if (k < 88) return net_node + point;  // no zone
  // Some of these are wrong by a single step: "2:250/65536" is one above the largest 16-bit node,
  // and "2:250/2 " has only a blank too many.
  return c.pick({"", "garbage", "2:250", "2:250/x", "2:250/2.5.6", "2:250/2 ", ":250/2",
                 "\x1b[2J2:250/2", "2:250/65536", "99999:250/2"});
}

uint32_t jam_attribute(Choices& c) {
  uint32_t attribute = 0;
  if (c.percent(80)) attribute |= jam::kAttrLocal | jam::kAttrPrivate | jam::kAttrTypeNet;
  // Crash and hold are drawn separately, so about 9% of messages have both, a state that the
  // switches must cope with as well.
  if (c.percent(30)) attribute |= jam::kAttrCrash;
  if (c.percent(30)) attribute |= jam::kAttrHold;
  if (c.percent(10)) attribute |= jam::kAttrSent;
  if (c.percent(10)) attribute |= jam::kAttrRead;
  if (c.percent(25)) attribute |= jam::kAttrFileAttach;
  if (c.percent(5)) attribute |= jam::kAttrDirect;
  if (c.percent(5)) attribute |= jam::kAttrImmediate;
  // The shift binds tighter than the mask, so this fills bits 16 to 30: 0xFFFF gives 0x7FFF0000.
  // Bit 31, JAM's deleted flag, stays clear because deletion is drawn apart, as m.deleted.
  if (c.percent(5)) attribute |= static_cast<uint32_t>(c.below(65536)) << 16 & 0x7FFF0000;
  return attribute;
}

// Lays out a subfield as JAM stores it: the id in bytes 0 and 1, zeros in 2 and 3, the length of
// the data in 4 to 7, then the data. The length leaves out the header itself.
std::string jam_subfield(uint16_t id, const std::string& data) {
  std::string bytes(jam::kSubfieldHeaderSize, '\0');
  bytes[0] = static_cast<char>(id & 0xFF);
  bytes[1] = static_cast<char>(id >> 8);
  const auto size = static_cast<uint32_t>(data.size());
  // Written low byte first whatever the machine's own order: a length of 300, 0x12C, becomes 2C 01
  // 00 00.
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  return bytes + data;
}

std::string hex4(unsigned value) {
  char text[5];
  // The mask keeps the result to four digits, which with the ending zero fill the five bytes of
  // text. Net 250 becomes "00fa", node 2 "0002".
  std::snprintf(text, sizeof text, "%04x", value & 0xFFFF);
  return text;
}

std::string upper(std::string text) {
  for (char& ch : text) {
    // Changes only ASCII letters and does not depend on the locale; digits, dots and slashes stay
    // as they are.
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
  }
  return text;
}

// This list and the next run in parallel: the same index is the same flavour in both, "cut" with
// "clo" for instance. The loop over flavours in make_random_outbound_case relies on that order.
constexpr const char* kPacketExtensions[] = {"out", "cut", "hut", "dut", "iut"};
constexpr const char* kFlowExtensions[] = {"flo", "clo", "hlo", "dlo", "ilo"};

// next_message belongs to the whole outbound and goes up for broken packets too, so no text is
// used twice and a lost or doubled message can be told by its text.
std::string packet_bytes(Choices& c, int& next_message, std::string& description) {
  std::vector<std::string> texts;
  for (uint32_t n = 1 + c.below(3); n > 0; --n) {
    texts.push_back("m" + std::to_string(next_message++) + "\r");
  }
  std::string bytes = make_packet(texts);
  const uint32_t k = c.below(100);
  if (k < 88) return bytes;
  description += " (broken)";
  // A packet ends with two zero bytes, and exactly those are taken away; the messages stay whole.
  if (k < 91) return bytes.substr(0, bytes.size() - 2);                   // no terminator
  // Only the 58 bytes of the packet header are exchanged, with the messages after it kept.
  if (k < 94) return packet_header(3) + bytes.substr(58);                 // another type
  // Keeps 20 to 79 bytes at most, so the cut falls inside the 58-byte header or shortly after it.
  if (k < 97) return bytes.substr(0, 20 + c.below(60));                   // cut short
  return random_bytes(c, c.below(80));
}

std::string flow_bytes(Choices& c) {
  if (c.percent(5)) return "";
  std::string bytes;
  for (uint32_t n = 1 + c.below(3); n > 0; --n) {
    // "/f/a" is listed twice and the choice of files is small, so the same line often occurs twice
    // in a flow file or in two flow files that are to be merged.
    bytes += c.pick({"/f/a", "^/f/b", "#/f/c", "~/f/d", "/f/e", "/f/a"});
    bytes += c.pick({"\n", "\n", "\r\n"});
  }
  // At least one line has been added, so there is a character to remove. After "\r\n" this leaves
  // a lone "\r".
  if (c.percent(10)) bytes.pop_back();  // the last line without its end
  return bytes;
}

}  // namespace

std::vector<std::string> random_store_command_line(Choices& c) {
  std::vector<std::string> tokens;
  const uint32_t addresses = c.percent(5) ? 0 : 1 + c.below(3);
  // The flag is false only for the first address, which has none before it to take a net from.
  for (uint32_t i = 0; i < addresses; ++i) tokens.push_back(address_token(c, i > 0));
  // Patterns that take many: most runs then change something to check.
  if (!tokens.empty() && c.percent(30)) {
    // Replaces the first address and adds none, so a bare node after it now follows a pattern.
    tokens[0] = c.pick({"*/ALL", "250/ALL", "250/2.ALL", "2:*/ALL"});
  }
  // About 8% * 95% = 7.6% of command lines have no switch at all, and a few have two separate
  // ones.
  if (c.percent(92)) tokens.push_back(switch_token(c));
  if (c.percent(5)) tokens.push_back(switch_token(c));
  return tokens;
}

StoreCase make_random_jam_case(Choices& c, MemoryFileSystem& files, JamBase& base) {
  StoreCase sc;
  // The order is fixed: the store first, then the zone and output options, and the DOS command
  // line last.
  sc.args = {"--jam", "netmail"};
  if (c.percent(30)) sc.args.insert(sc.args.end(), {"--zone", std::to_string(pick_of(c, kZones))});
  add_output_options(c, sc.args);
  const std::vector<std::string> dos = random_store_command_line(c);
  sc.args.insert(sc.args.end(), dos.begin(), dos.end());

  JamBaseFields fields;
  // Only the share of "1" counts here, half of the draws. The other texts are not used as numbers;
  // they lead to a base number from 17 to 1016.
  fields.base_msg_num = c.pick({"1", "1", "17", "1000"}) == "1" ? 1 : 17 + c.below(1000);
  fields.mod_counter = c.below(100);
  uint32_t number = fields.base_msg_num;
  std::string described;
  for (uint32_t n = c.below(13); n > 0; --n) {
    JamMessageFields m;
    if (c.percent(15)) {
      // Starting from 5, a hole records 5 in the index without a message, while a gap only skips
      // it. The message gets number 6 either way.
      if (c.percent(50)) fields.holes.push_back(number);  // a record that says "no message"
      ++number;                                           // or a gap before the next number
    }
    m.number = number++;
    m.attribute = jam_attribute(c);
    m.deleted = c.percent(5);
    if (c.percent(5)) {
      m.destination.reset();
    } else {
      m.destination = jam_destination(c);
    }
    // One draw picks the damage, so a message has at most one kind and 87% have none. The value
    // goes into the description, where the limits below tell which kind it was.
    const uint32_t broken = c.below(100);
    if (broken < 3) {
      m.extra_subfields = jam_subfield(jam::kDestinationAddressId, jam_destination(c));  // two
    } else if (broken < 5) {
      m.extra_subfields = random_bytes(c, c.below(20));
    } else if (broken < 7) {
      // Sets the length that the header states, 0 to 199, without regard to the subfields really
      // present.
      m.subfield_len = c.below(200);
    } else if (broken < 9) {
      m.bad_signature = true;
    } else if (broken < 11) {
      m.index_offset = c.percent(50) ? 100 : 0x7FFFFFF0;  // inside the base header, past the end
    } else if (broken < 13) {
      // The header then names another number than the one its place in the index stands for.
      m.message_number_field = m.number + 1;
    }
    described += "  #" + std::to_string(m.number) + " attr " + std::to_string(m.attribute) +
                 (m.deleted ? " deleted" : "") + " to [" + m.destination.value_or("none") + "]" +
                 (broken < 13 ? " broken " + std::to_string(broken) : "") + "\n";
    fields.messages.push_back(std::move(m));
  }
  if (c.percent(10)) fields.holes.push_back(number++);  // a hole at the end of the index
  // Damage to the base as a whole, at most one kind and in 6% of cases. The cuts can fall within
  // the 1024-byte base header or shortly after it, and within the first five 8-byte index records,
  // between two or inside one.
  const uint32_t breakage = c.below(100);
  if (breakage < 2) fields.bad_base_signature = true;
  else if (breakage < 4) fields.cut_jhr_at = c.below(1100);
  else if (breakage < 6) fields.cut_jdx_at = c.below(40);
  // The caller gets the same base that is stored, so it can find each header by the offsets used
  // to build it.
  base = build_jam_base(fields);
  add_jam_base(files, "netmail", base);
  sc.description = shown(sc.args) + "base " + std::to_string(fields.base_msg_num) + ", holes " +
                   std::to_string(fields.holes.size()) + ", breakage " + std::to_string(breakage) +
                   "\n" + described;
  return sc;
}

StoreCase make_random_outbound_case(Choices& c, MemoryFileSystem& files) {
  StoreCase sc;
  sc.args = {"--outbound", "outb", "--zone", c.percent(70) ? "2" : c.pick({"1", "3"})};
  add_output_options(c, sc.args);
  const std::vector<std::string> dos = random_store_command_line(c);
  sc.args.insert(sc.args.end(), dos.begin(), dos.end());

  files.add_folder("outb");
  std::string described;
  int next_message = 1;
  // Each place is filled once. A repeat is skipped, so the number drawn, 1 to 5, is an upper limit
  // and a later draw cannot overwrite earlier files.
  std::set<std::string> places;
  for (uint32_t n = 1 + c.below(5); n > 0; --n) {
    const std::string zone_folder =
        c.percent(70) ? "outb" : c.pick({"outb.003", "outb.001", "outb.002"});
    const auto net = static_cast<unsigned>(pick_of(c, kNets));
    const auto node = static_cast<unsigned>(pick_of(c, kNodes));
    const std::string net_node = hex4(net) + hex4(node);
    const bool point = c.percent(20);
    // A point lives in a folder named after its node: for 250/2 that is "outb/00fa0002.pnt", with
    // files such as "00000005.out". A fifth of them use point 0.
    const std::string folder = zone_folder + (point ? "/" + net_node + ".pnt" : "");
    const std::string name = point ? "0000" + hex4(c.percent(80) ? 5 : 0) : net_node;
    const std::string place = folder + "/" + name;
    if (!places.insert(place).second) continue;
    const bool upper_case = c.percent(8);
    // Upper case applies to the file's name and extension and not to its folder, giving
    // "outb/00FA0002.OUT".
    const auto path = [&](const std::string& extension) {
      return folder + "/" + (upper_case ? upper(name + "." + extension) : name + "." + extension);
    };
    for (int flavour = 0; flavour < 5; ++flavour) {
      if (c.percent(35)) {
        // packet_bytes may add " (broken)" to what, so the file's real name is made afresh by
        // path() below and what serves only the description.
        std::string what = path(kPacketExtensions[flavour]);
        const std::string bytes = packet_bytes(c, next_message, what);
        files.add_file(path(kPacketExtensions[flavour]), bytes);
        described += "  " + what + "\n";
      }
      if (c.percent(25)) {
        files.add_file(path(kFlowExtensions[flavour]), flow_bytes(c));
        described += "  " + path(kFlowExtensions[flavour]) + "\n";
      }
    }
    // A second spelling of a name: binkd takes both for the same file's flavour.
    if (c.percent(4)) {
      files.add_file(folder + "/" + upper(name) + ".OUT", packet_bytes(c, next_message, described));
      described += "  " + folder + "/" + upper(name) + ".OUT\n";
    }
    // At most one of these is added for each place, and from 26 on none. A flag, a link and a
    // leftover of a killed run are therefore not mixed at one node.
    const uint32_t other = c.below(100);
    if (other < 5) files.add_file(path("bsy"), c.pick({"", "1234\n", "binkd\n"}));
    else if (other < 8) files.add_file(path("csy"), "");
    else if (other < 12) files.add_file(path("hld"), "1798160600");
    else if (other < 16) files.add_file(path("try"), std::string("\x00\x00\x01\x00\x03not", 8));
    else if (other < 19) files.add_file(path("req"), "FILES\r\n");
    else if (other < 21) files.add_special(path(c.pick({"out", "clo", "hut"})), EntryKind::kLink);
    else if (other < 22) files.add_folder(path("cut"));
    else if (other < 24) files.add_file(path("bsy"), busy_flag_text(77, std::nullopt));
    else if (other < 26) {
      // A NOVRA killed in a move of the node's normal packet to crash.
      files.add_file(path("bsy"), busy_flag_text(77, MoveStep{StepKind::kMove, name + ".out",
                                                                name + ".cut", 0}));
    }
    // The limit must stay equal to the last one above, or an added file would be missing from the
    // failure message.
    if (other < 26) described += "  " + place + " with other " + std::to_string(other) + "\n";
  }
  if (c.percent(10)) files.add_file("outb/readme.txt", "keep me\r\n");
  // The name reads as net 250, node 2, but its extension is none of the outbound's own, so it has
  // to be left alone.
  if (c.percent(5)) files.add_file("outb/00fa0002.xyz", "not an outbound name");
  sc.description = shown(sc.args) + described;
  return sc;
}

}  // namespace novra
