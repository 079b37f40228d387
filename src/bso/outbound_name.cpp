// Outbound names: eight hex digits, a dot, a three-letter extension.
#include "bso/outbound_name.h"

#include <array>

#include "base/text.h"

namespace novra {
namespace {

// Reads and writes the fixed-width names of an outbound: is_dot_name checks the length and the
// dot, hex_word reads the digits, and extension_of finds the kind and flavour. outbound_name goes
// the other way through put_hex and extension_text, using the same letter tables. The parsers for
// point files, point folders and zone folders add their own rules to these helpers. hex_word
// itself sets no limit on length; its callers pass three or four digits, so the value always fits
// in 16 bits.
std::optional<uint16_t> hex_word(std::string_view digits) {
  uint32_t value = 0;
  for (const char c : digits) {
    const char lower = lower_ascii(c);
    if (lower >= '0' && lower <= '9') {
      value = value * 16 + static_cast<uint32_t>(lower - '0');
    } else if (lower >= 'a' && lower <= 'f') {
      value = value * 16 + static_cast<uint32_t>(lower - 'a' + 10);
    } else {
      return std::nullopt;
    }
  }
  return static_cast<uint16_t>(value);
}

// Writes the highest digit first and keeps leading zeros: 0x00fa with 4 digits is shifted by 12,
// 8, 4 and 0 and gives "00fa". Bits above the asked digits are dropped.
void put_hex(std::string& out, uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

// The extension's first letter for each flavour, in the order of OutboundFlavour.
constexpr std::array<char, 5> kPacketLetter = {'o', 'c', 'h', 'd', 'i'};
// Both tables are indexed by the flavour's number, so a change to the order or number of flavours
// must be made in both.
constexpr std::array<char, 5> kFlowLetter = {'f', 'c', 'h', 'd', 'i'};

struct Extension {
  FileKind kind;
  OutboundFlavour flavour;
};

// The first letter alone does not decide: "hut", "hlo" and "hld" share one, so the last two
// letters are compared as well. "CUT" is lowered to "cut", matches at i = 1 and gives a crash
// packet, while "hld" matches neither table and is found below.
std::optional<Extension> extension_of(std::string_view ext) {
  if (ext.size() != 3) return std::nullopt;
  std::string lower;
  for (const char c : ext) lower += lower_ascii(c);
  for (std::size_t i = 0; i < kPacketLetter.size(); ++i) {
    if (lower[0] == kPacketLetter[i] && lower.substr(1) == "ut") return Extension{FileKind::kPacket, static_cast<OutboundFlavour>(i)};
    if (lower[0] == kFlowLetter[i] && lower.substr(1) == "lo") return Extension{FileKind::kFlow, static_cast<OutboundFlavour>(i)};
  }
  if (lower == "req") return Extension{FileKind::kRequest, OutboundFlavour::kNormal};
  if (lower == "bsy") return Extension{FileKind::kBusy, OutboundFlavour::kNormal};
  if (lower == "csy") return Extension{FileKind::kCall, OutboundFlavour::kNormal};
  if (lower == "hld") return Extension{FileKind::kHoldUntil, OutboundFlavour::kNormal};
  if (lower == "try") return Extension{FileKind::kTry, OutboundFlavour::kNormal};
  return std::nullopt;
}

// The inverse of extension_of: a kind added to one needs its case in the other, or names no longer
// survive being read and written back.
std::string extension_text(FileKind kind, OutboundFlavour flavour) {
  const auto index = static_cast<std::size_t>(flavour);
  switch (kind) {
    case FileKind::kPacket: return std::string{kPacketLetter[index], 'u', 't'};
    case FileKind::kFlow: return std::string{kFlowLetter[index], 'l', 'o'};
    case FileKind::kRequest: return "req";
    case FileKind::kBusy: return "bsy";
    case FileKind::kCall: return "csy";
    case FileKind::kHoldUntil: return "hld";
    case FileKind::kTry: return "try";
  }
  return "";
}

// Eight digits, the dot and three letters make 12. Callers rely on this check for their substr
// calls: substr(9) is then exactly the extension.
bool is_dot_name(std::string_view name) { return name.size() == 12 && name[8] == '.'; }

}  // namespace

std::string_view flavour_name(OutboundFlavour flavour) {
  switch (flavour) {
    case OutboundFlavour::kNormal: return "normal";
    case OutboundFlavour::kCrash: return "crash";
    case OutboundFlavour::kHold: return "hold";
    case OutboundFlavour::kDirect: return "direct";
    case OutboundFlavour::kImmediate: return "immediate";
  }
  return "";
}

// A name with a folder part fails even at 12 characters, since a slash is neither a hex digit nor
// part of a known extension.
std::optional<OutboundName> parse_outbound_name(std::string_view name) {
  if (!is_dot_name(name)) return std::nullopt;
  const std::optional<uint16_t> high = hex_word(name.substr(0, 4));
  const std::optional<uint16_t> low = hex_word(name.substr(4, 4));
  const std::optional<Extension> ext = extension_of(name.substr(9));
  if (!high || !low || !ext) return std::nullopt;
  return OutboundName{*high, *low, ext->kind, ext->flavour};
}

// The case of a parsed name is not kept: "00FA0002.CUT" comes back as "00fa0002.cut".
std::string outbound_name(const OutboundName& name) {
  std::string out;
  out.reserve(12);
  put_hex(out, name.high, 4);
  put_hex(out, name.low, 4);
  out += '.';
  out += extension_text(name.kind, has_flavour(name.kind) ? name.flavour : OutboundFlavour::kNormal);
  return out;
}

std::optional<PointFileName> parse_point_file_name(std::string_view name) {
  const std::optional<OutboundName> parsed = parse_outbound_name(name);
  // Points are numbered from 1: point 0 is the node itself, whose files are beside the folder.
  if (!parsed || parsed->high != 0 || parsed->low == 0) return std::nullopt;
  return PointFileName{parsed->low, parsed->kind, parsed->flavour};
}

// Checks "pnt" itself because extension_of knows only the extensions of files. Unlike a point's
// number, a net or node of 0 is accepted here.
std::optional<NetNode> parse_point_folder_name(std::string_view name) {
  if (!is_dot_name(name) || !equal_ignoring_case(name.substr(9), "pnt")) return std::nullopt;
  const std::optional<uint16_t> net = hex_word(name.substr(0, 4));
  const std::optional<uint16_t> node = hex_word(name.substr(4, 4));
  if (!net || !node) return std::nullopt;
  return NetNode{*net, *node};
}

std::optional<uint16_t> parse_zone_folder_name(std::string_view default_folder,
                                               std::string_view name) {
  // The length is compared first, which keeps the index of the dot in range. With "outb" the name
  // must have 8 characters, so "outb.003" has its dot at 4 and its digits from 5 on.
  if (name.size() != default_folder.size() + 4 || !name.starts_with(default_folder) ||
      name[default_folder.size()] != '.') {
    return std::nullopt;
  }
  const std::optional<uint16_t> zone = hex_word(name.substr(default_folder.size() + 1));
  // The digits are hex, so "outb.010" is zone 16; "outb.000" names no zone.
  if (!zone || *zone == 0) return std::nullopt;
  return zone;
}

}  // namespace novra
