// FTS-0001 type 2 packets as the outbound holds them: a 58-byte header, packed messages each
// beginning with the word 0x0002, and the word 0x0000 at the end. Their merge is in merge.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace novra {

inline constexpr std::size_t kPacketHeaderSize = 58;
inline constexpr std::size_t kPacketTypeOffset = 18;  // the word 2 of a type 2 packet
inline constexpr uint16_t kPackedMessageType = 2;     // the word every packed message starts with

/// What a packet's bytes are as a whole. Only a mergeable packet is merged: the merge cuts the
/// last two bytes, and in a packet cut one byte into its terminator those are the last message
/// text's NUL and one byte of the terminator, which the last-word check alone takes for it.
enum class PacketShape : uint8_t {
  kMergeable,       // a type 2 header, messages walked to the word 0x0000 at the very end
  kShortHeader,     // fewer than 58 + 2 bytes
  kNotType2,        // the header's packet type is not 2
  kNoTerminator,    // the last word is not 0x0000
  kBrokenMessages,  // the walk over the messages does not end on the last word
};
PacketShape packet_shape(std::string_view bytes);

/// The messages of a packet, counted by walking them: each is the word 0x0002, six more words
/// (nodes, nets, attribute, cost), four NUL-ended texts (date, to, from, subject) and the
/// NUL-ended message text; the walk must end on the final 0x0000 at the very end. Nothing when
/// it does not: the count is then unknown, however many 0x0002 words the bytes hold.
std::optional<uint32_t> count_messages(std::string_view bytes);

}  // namespace novra
