// The message header's fixed part, its subfields and its Attribute word.
#include "jam/message_header.h"

#include "jam/format.h"

namespace novra::jam {

std::string_view reason(HeaderDefect defect) {
  switch (defect) {
    case HeaderDefect::kOffsetInBaseHeader:
      return "header offset bad";
    case HeaderDefect::kIncomplete:
      return "header incomplete";
    case HeaderDefect::kNoSignature:
      return "no header signature";
    case HeaderDefect::kSubfieldsPastEnd:
      return "subfields incomplete";
    case HeaderDefect::kSubfieldIncomplete:
      return "subfield incomplete";
    case HeaderDefect::kTwoDestinations:
      return "two destinations";
    case HeaderDefect::kNoDestination:
      return "no destination";
    case HeaderDefect::kDestinationTooLong:
      return "destination too long";
    case HeaderDefect::kBadDestination:
      return "destination malformed";
  }
  return "";
}

std::optional<HeaderDefect> check_header_offset(uint64_t offset, uint64_t jhr_size) {
  if (offset < kBaseHeaderSize) return HeaderDefect::kOffsetInBaseHeader;
  if (offset > jhr_size || jhr_size - offset < kMessageHeaderSize) return HeaderDefect::kIncomplete;
  return std::nullopt;
}

std::variant<FixedPart, HeaderDefect> parse_fixed_part(std::string_view bytes,
                                                       uint64_t bytes_to_end) {
  if (bytes.size() < kMessageHeaderSize || bytes_to_end < kMessageHeaderSize) {
    return HeaderDefect::kIncomplete;
  }
  if (bytes.substr(0, kSignature.size()) != kSignature) return HeaderDefect::kNoSignature;
  const FixedPart fixed{
      .subfield_len = *word_at(bytes, kSubfieldLenOffset),
      .message_number = *word_at(bytes, kMessageNumberOffset),
      .attribute = *word_at(bytes, kAttributeOffset),
  };
  // A DELETED message is passed over unread, whatever its SubfieldLen says.
  if ((fixed.attribute & kAttrDeleted) == 0 &&
      fixed.subfield_len > bytes_to_end - kMessageHeaderSize) {
    return HeaderDefect::kSubfieldsPastEnd;
  }
  return fixed;
}

std::variant<std::string_view, HeaderFault> destination_into(std::string_view subfields,
                                                             Address& address) {
  std::optional<std::string_view> found;
  std::size_t at = 0;
  // This runs twice for every message of a walk: the subfield's LoID, HiID and DatLen are read
  // straight from its eight bytes, once they are known to be there.
  static_assert(kSubfieldHeaderSize == 8);
  while (at < subfields.size()) {
    if (subfields.size() - at < kSubfieldHeaderSize) {
      return HeaderFault{HeaderDefect::kSubfieldIncomplete, {}};
    }
    const auto* const head = reinterpret_cast<const unsigned char*>(subfields.data() + at);
    const uint32_t low = head[0] | static_cast<uint32_t>(head[1]) << 8;
    const uint32_t high = head[2] | static_cast<uint32_t>(head[3]) << 8;
    const uint32_t length = head[4] | static_cast<uint32_t>(head[5]) << 8 |
                            static_cast<uint32_t>(head[6]) << 16 |
                            static_cast<uint32_t>(head[7]) << 24;
    at += kSubfieldHeaderSize;
    if (length > subfields.size() - at) {
      return HeaderFault{HeaderDefect::kSubfieldIncomplete, {}};
    }
    if (low == kDestinationAddressId && high == 0) {
      if (found) return HeaderFault{HeaderDefect::kTwoDestinations, {}};
      found = subfields.substr(at, length);
    }
    at += length;
  }
  if (!found) return HeaderFault{HeaderDefect::kNoDestination, {}};
  if (found->size() > kMaxAddressSize) {
    return HeaderFault{HeaderDefect::kDestinationTooLong,
                       std::string(found->substr(0, kMaxAddressSize))};
  }
  if (!parse_address_into(*found, address)) {
    return HeaderFault{HeaderDefect::kBadDestination, std::string(*found)};
  }
  return *found;
}

std::string flavoured_attribute(uint32_t attribute, bool crash, bool hold) {
  uint32_t word = attribute & ~(kAttrCrash | kAttrHold);
  if (crash) word |= kAttrCrash;
  if (hold) word |= kAttrHold;
  return word_bytes(word);
}

}  // namespace novra::jam
