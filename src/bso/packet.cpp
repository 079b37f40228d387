// FTS-0001 packets: the shape of the whole, the walk over its messages.
#include "bso/packet.h"

namespace novra {
namespace {

uint16_t word_at(std::string_view bytes, std::size_t offset) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                               static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

// A packed message's fixed part: type, origin node, destination node, origin net, destination
// net, attribute, cost.
constexpr std::size_t kPackedFixedSize = 14;
// The NUL-ended texts after it: date, to, from, subject, the message text.
constexpr int kPackedTexts = 5;

// The outer shape: header, type, last word.
PacketShape outer_shape(std::string_view bytes) {
  if (bytes.size() < kPacketHeaderSize + 2) return PacketShape::kShortHeader;
  if (word_at(bytes, kPacketTypeOffset) != 2) return PacketShape::kNotType2;
  if (word_at(bytes, bytes.size() - 2) != 0) return PacketShape::kNoTerminator;
  return PacketShape::kMergeable;
}

// The messages walked from the header on; nothing when the walk does not end on the last word.
std::optional<uint32_t> walk_messages(std::string_view bytes) {
  uint32_t count = 0;
  std::size_t at = kPacketHeaderSize;
  while (at + 2 <= bytes.size()) {
    const uint16_t type = word_at(bytes, at);
    if (type == 0) {
      if (at + 2 == bytes.size()) return count;
      return std::nullopt;  // bytes after the terminator
    }
    if (type != kPackedMessageType || bytes.size() - at < kPackedFixedSize) return std::nullopt;
    at += kPackedFixedSize;
    for (int text = 0; text < kPackedTexts; ++text) {
      const std::size_t nul = bytes.find('\0', at);
      if (nul == std::string_view::npos) return std::nullopt;
      at = nul + 1;
    }
    ++count;
  }
  return std::nullopt;
}

}  // namespace

PacketShape packet_shape(std::string_view bytes) {
  const PacketShape outer = outer_shape(bytes);
  if (outer != PacketShape::kMergeable) return outer;
  return walk_messages(bytes) ? PacketShape::kMergeable : PacketShape::kBrokenMessages;
}

std::optional<uint32_t> count_messages(std::string_view bytes) {
  if (outer_shape(bytes) != PacketShape::kMergeable) return std::nullopt;
  return walk_messages(bytes);
}

}  // namespace novra
