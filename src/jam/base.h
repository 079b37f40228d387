// A JAM base's own header (the first 1,024 bytes of .jhr) and its index (.jdx): which message
// numbers the base holds and where each one's header is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "jam/format.h"

namespace novra::jam {

/// The base header's fields NOVRA uses.
struct BaseHeader {
  uint32_t mod_counter = 0;
  uint32_t base_msg_num = 0;
};

enum class BaseDefect : uint8_t {
  kShort,        // .jhr ends inside the base header
  kNoSignature,  // it does not start with "JAM\0"
};

/// A short operator-facing reason, lower case: "base header incomplete", ...
std::string_view reason(BaseDefect defect);

/// The base header from the first bytes of .jhr (at least 1,024 of them, or all the file has).
/// Only the signature is judged: real tossers leave odd values in DateCreated, ActiveMsgs and
/// PasswordCRC, which NOVRA does not read.
std::variant<BaseHeader, BaseDefect> parse_base_header(std::string_view bytes);

/// The four bytes a writer puts at kModCounterOffset after its change: one more than the
/// counter it found (a counter at its top wraps to 0).
std::string next_mod_counter(uint32_t mod_counter);

/// One index record. A record with both words kNoMessage is a number without a message.
struct IndexRecord {
  uint32_t recipient_crc = 0;
  uint32_t header_offset = 0;

  bool has_message() const {
    return !(recipient_crc == kNoMessage && header_offset == kNoMessage);
  }
};

/// How many whole records index bytes of this size hold; a cut last record does not count.
inline std::size_t index_records(uint64_t index_size) {
  return static_cast<std::size_t>(index_size / kIndexRecordSize);
}

/// Record `position` (0-based) of the index bytes; none when the bytes do not hold it whole.
/// Inline, as the other small readers here: a walk over a base makes them for every message.
inline std::optional<IndexRecord> index_record(std::string_view index, std::size_t position) {
  if (position >= index_records(index.size())) return std::nullopt;
  const std::size_t at = position * kIndexRecordSize;
  return IndexRecord{*word_at(index, at + kRecipientCrcOffset),
                     *word_at(index, at + kHeaderOffsetOffset)};
}

/// The message number that index position `position` stands for: BaseMsgNum + position. A base
/// with numbers past 32 bits has none there.
inline std::optional<uint32_t> message_number_at(const BaseHeader& base, std::size_t position) {
  const uint64_t number = uint64_t{base.base_msg_num} + position;
  if (number > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(number);
}

}  // namespace novra::jam
