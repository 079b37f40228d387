// A JAM base's own header (the first 1,024 bytes of .jhr) and its index (.jdx): which message
// numbers the base holds and where each one's header is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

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

  bool has_message() const;
};

/// How many whole records index bytes of this size hold; a cut last record does not count.
std::size_t index_records(uint64_t index_size);

/// Record `position` (0-based) of the index bytes; none when the bytes do not hold it whole.
std::optional<IndexRecord> index_record(std::string_view index, std::size_t position);

/// The message number that index position `position` stands for: BaseMsgNum + position. A base
/// with numbers past 32 bits has none there.
std::optional<uint32_t> message_number_at(const BaseHeader& base, std::size_t position);

}  // namespace novra::jam
