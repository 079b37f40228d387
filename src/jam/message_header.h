// A JAM message header as NOVRA uses it: the fixed 76 bytes, the subfields after them, and the
// four Attribute bytes, the only bytes of it NOVRA ever writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "jam/address.h"
#include "jam/format.h"

namespace novra::jam {

/// Why a message header cannot be taken. Each one is a skip line of its own.
enum class HeaderDefect : uint8_t {
  kOffsetInBaseHeader,  // the index points inside the base header
  kIncomplete,          // .jhr ends inside the 76 fixed bytes
  kNoSignature,         // the bytes there do not start with "JAM\0"
  kSubfieldsPastEnd,    // SubfieldLen runs past the end of .jhr
  kSubfieldIncomplete,  // a subfield's own header or its DatLen runs past SubfieldLen
  kTwoDestinations,     // two DADDRESS subfields: which one a tosser takes is anyone's guess
  kNoDestination,       // no DADDRESS subfield
  kDestinationTooLong,  // a DADDRESS of more than 100 bytes
  kBadDestination,      // a DADDRESS that is no ZONE:NET/NODE[.POINT][@DOMAIN]
};

/// A short operator-facing reason, lower case, as a skip line shows it after the number:
/// "header incomplete", "no destination", ...
std::string_view reason(HeaderDefect defect);

/// The fixed part's fields NOVRA uses.
struct FixedPart {
  uint32_t subfield_len = 0;
  uint32_t message_number = 0;
  uint32_t attribute = 0;
  uint32_t date_written = 0;  // DateWritten
  uint32_t text_len = 0;      // TxtLen
};

/// Subfields that give no destination, with what could be read of it for the skip line.
struct HeaderFault {
  HeaderDefect defect;
  std::string destination_text;  // the DADDRESS bytes, when the defect is theirs (cut at 100
                                 // bytes for kDestinationTooLong)
};

/// Whether a header may start at this offset of a .jhr of `jhr_size` bytes: after the base
/// header, with the 76 fixed bytes inside the file.
/// Inline, as parse_fixed_part: a walk over a base makes both for every message.
inline std::optional<HeaderDefect> check_header_offset(uint64_t offset, uint64_t jhr_size) {
  if (offset < kBaseHeaderSize) return HeaderDefect::kOffsetInBaseHeader;
  if (offset > jhr_size || jhr_size - offset < kMessageHeaderSize) return HeaderDefect::kIncomplete;
  return std::nullopt;
}

/// The fixed part from the bytes at a header's offset: at least the 76 fixed bytes, or every
/// byte up to the end of .jhr when fewer remain; `bytes_to_end` is how many bytes .jhr has from
/// the offset on, so that a SubfieldLen past the end is told apart before the subfields are read
/// (but for a DELETED header, which is passed over unread).
inline std::variant<FixedPart, HeaderDefect> parse_fixed_part(std::string_view bytes,
                                                              uint64_t bytes_to_end) {
  if (bytes.size() < kMessageHeaderSize || bytes_to_end < kMessageHeaderSize) {
    return HeaderDefect::kIncomplete;
  }
  if (bytes.substr(0, kSignature.size()) != kSignature) return HeaderDefect::kNoSignature;
  const FixedPart fixed{
      .subfield_len = *word_at(bytes, kSubfieldLenOffset),
      .message_number = *word_at(bytes, kMessageNumberOffset),
      .attribute = *word_at(bytes, kAttributeOffset),
      .date_written = *word_at(bytes, kDateWrittenOffset),
      .text_len = *word_at(bytes, kTxtLenOffset),
  };
  // A DELETED message is passed over unread, whatever its SubfieldLen says.
  if ((fixed.attribute & kAttrDeleted) == 0 &&
      fixed.subfield_len > bytes_to_end - kMessageHeaderSize) {
    return HeaderDefect::kSubfieldsPastEnd;
  }
  return fixed;
}

/// The destination among the subfields (exactly the SubfieldLen bytes after the fixed part) into
/// an address reused from one call to the next, for a walk over a whole base: the DADDRESS bytes
/// as a view into `subfields`, or the fault. Subfields of other kinds are passed over whatever
/// they hold.
std::variant<std::string_view, HeaderFault> destination_into(std::string_view subfields,
                                                             Address& address);
/// The same without taking the DADDRESS apart: its bytes, or the fault of the subfields (all
/// but kBadDestination), for a reader that takes each text apart once.
std::variant<std::string_view, HeaderFault> destination_text(std::string_view subfields);

/// The data of the first subfield of kind `id` (HiID 0) among the subfields; none when there
/// is none, or the subfields up to it are cut.
std::optional<std::string_view> subfield_of(std::string_view subfields, uint16_t id);

/// The four Attribute bytes (at kAttributeOffset) of a header whose Attribute word is
/// `attribute`, with CRASH and HOLD as given and every other bit as it was.
std::string flavoured_attribute(uint32_t attribute, bool crash, bool hold);
/// The same as the word itself, for a store that writes it from bytes of its own.
constexpr uint32_t flavoured_word(uint32_t attribute, bool crash, bool hold) {
  return (attribute & ~(kAttrCrash | kAttrHold)) | (crash ? kAttrCrash : 0) |
         (hold ? kAttrHold : 0);
}

}  // namespace novra::jam
