// Names in a Binkley-style outbound (BSO, FTS-5005): a node's files NNNNnnnn.ext (net and node in
// four hex digits each), a point's files 0000PPPP.ext inside NNNNnnnn.pnt, and the folders of
// other zones, outb.ZZZ, beside the default zone's outb. binkd finds names whatever their case
// (it sends 00FA0002.OUT and 00Fa0002.oUt alike) and writes them in lower case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace novra {

/// How urgently mail goes out: the first letter of a packet's or flow file's extension.
enum class OutboundFlavour : uint8_t { kNormal, kCrash, kHold, kDirect, kImmediate };

/// The flavour's word in the program's lines: "normal", "crash", "hold", "direct", "immediate".
std::string_view flavour_name(OutboundFlavour flavour);

/// What a file of the outbound is.
enum class FileKind : uint8_t {
  kPacket,     // .out .cut .hut .dut .iut: netmail packed in an FTS-0001 packet
  kFlow,       // .flo .clo .hlo .dlo .ilo: files to send, one path a line
  kRequest,    // .req: file requests
  kBusy,       // .bsy: a program works with the node
  kCall,       // .csy: a call to the node is being made
  kHoldUntil,  // .hld: no call before the Unix time it holds
  kTry,        // .try: how the last call went
};

/// Whether files of a kind carry a flavour in their name (packets and flow files); the others'
/// flavour is always kNormal.
constexpr bool has_flavour(FileKind kind) { return kind == FileKind::kPacket || kind == FileKind::kFlow; }

/// A file name of the outbound, read: its two hex words, its kind and its flavour. In a zone
/// folder the words are the net and the node; in a point folder the first is 0 and the second
/// the point.
struct OutboundName {
  uint16_t high = 0;
  uint16_t low = 0;
  FileKind kind = FileKind::kPacket;
  OutboundFlavour flavour = OutboundFlavour::kNormal;
  bool operator==(const OutboundName&) const = default;
};

/// "00fa0002.cut" as {0x00fa, 0x0002, packet, crash}, in any case; nothing for any other name.
std::optional<OutboundName> parse_outbound_name(std::string_view name);

/// The name as binkd writes it: lower case.
std::string outbound_name(const OutboundName& name);

/// A point's file inside its node's point folder: 0000PPPP.ext. Nothing when the name is not an
/// outbound name, its first word is not zero, or its point is 0 (the node's own files are
/// beside the point folder, named for the node).
struct PointFileName {
  uint16_t point = 0;
  FileKind kind = FileKind::kPacket;
  OutboundFlavour flavour = OutboundFlavour::kNormal;
};
std::optional<PointFileName> parse_point_file_name(std::string_view name);

/// A node's point folder: "00fa0002.pnt" as net 250, node 2, in any case.
struct NetNode {
  uint16_t net = 0;
  uint16_t node = 0;
  bool operator==(const NetNode&) const = default;
};
std::optional<NetNode> parse_point_folder_name(std::string_view name);

/// Another zone's folder beside the default zone's: "outb.003" for zone 3 beside "outb". The
/// extension is three hex digits, so zones run from 1 to 4095 (binkd aborts on zone 4096).
/// The base name is compared as the file system spells it; the digits in any case.
std::optional<uint16_t> parse_zone_folder_name(std::string_view default_folder,
                                               std::string_view name);

}  // namespace novra
