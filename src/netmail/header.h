// The FTS-0001 stored message header as NOVRA uses it: 190 bytes, 16-bit fields low byte first.
//
//   offset  size  field
//        0    36  fromUserName        144    20  DateTime       172   2  origNet
//       36    36  toUserName          164     2  timesRead      174   2  destNet
//       72    72  subject             166     2  destNode       176   8  fill
//                                     168     2  origNode       184   2  replyTo
//                                     170     2  cost           186   2  Attribute
//                                                               188   2  nextReply
// The text follows at offset 190. Only the attribute word is ever changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace novra {

inline constexpr std::size_t kHeaderSize = 190;
/// What is read of each message: the header and the first 834 bytes of its text.
inline constexpr std::size_t kMessageReadSize = 1024;

inline constexpr std::size_t kSubjectOffset = 72;
inline constexpr std::size_t kSubjectSize = 72;
inline constexpr std::size_t kDestNodeOffset = 166;
inline constexpr std::size_t kDestNetOffset = 174;
inline constexpr std::size_t kAttrOffset = 186;  // the low byte; the high byte follows

// Bits of the attribute word's low byte (word bits 0-7).
inline constexpr uint8_t kAttrCrash = 0x02;
inline constexpr uint8_t kAttrRecd = 0x04;
inline constexpr uint8_t kAttrSent = 0x08;
inline constexpr uint8_t kAttrFileAttached = 0x10;
// Bits of its high byte (word bits 8-15): HoldForPickup is word bit 9.
inline constexpr uint8_t kAttrHold = 0x02;

/// A 16-bit field at a 0-based offset, low byte first, read as signed; bytes past the end read
/// as 0.
int16_t get_signed16(std::string_view bytes, std::size_t offset);

/// The attribute word's low and high byte.
uint8_t attr_low(std::string_view bytes);
uint8_t attr_high(std::string_view bytes);

/// The kludge lines NOVRA reads, found in one pass over the bytes, each where its SOH stands
/// (0-based; upper case only, header fields included): the first "\x01TOPT" (the point) and the
/// first "\x01INTL " (FTS-4001's destination and origin).
struct Kludges {
  std::optional<std::size_t> topt;
  std::optional<std::size_t> intl;
};
Kludges find_kludges(std::string_view bytes);

}  // namespace novra
