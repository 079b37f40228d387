// The message header's fixed part, its subfields and its Attribute word.
#include "jam/message_header.h"

#include "jam/format.h"

namespace novra::jam {

// Takes a stored message header apart in stages: the offset is checked against the file size, the
// fixed bytes are read and their SubfieldLen bounded, then the subfields are walked for the one
// destination address. Each stage gives its result or the first defect it meets, and a defect
// becomes operator text here. The Attribute word read from the fixed part is what the flavour
// change at the end starts from.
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

namespace {

// The DADDRESS among the subfields: its bytes, or the defect that keeps it from being had with
// the bytes its skip line shows (the first 100 of one too long). A plain value, so that the two
// callers make their variant once, where they return.
struct FoundDestination {
  std::string_view text;
  std::optional<HeaderDefect> defect;
};

inline FoundDestination find_destination(std::string_view subfields) {
  // This runs twice for every message a walk changes: the subfields are read through pointers,
  // LoID and HiID as the one 32-bit identifier they make, DatLen once its eight bytes are known
  // to be there.
  static_assert(kSubfieldHeaderSize == 8);
  const auto* at = reinterpret_cast<const unsigned char*>(subfields.data());
  const auto* const end = at + subfields.size();
  const auto word = [](const unsigned char* p) {
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
  };
  const unsigned char* found = nullptr;
  std::size_t found_size = 0;
  while (at != end) {
    if (end - at < static_cast<std::ptrdiff_t>(kSubfieldHeaderSize)) {
      return {{}, HeaderDefect::kSubfieldIncomplete};
    }
    const uint32_t id = word(at);
    const uint32_t length = word(at + 4);
    at += kSubfieldHeaderSize;
    if (length > static_cast<std::size_t>(end - at)) {
      return {{}, HeaderDefect::kSubfieldIncomplete};
    }
    if (id == kDestinationAddressId) {  // LoID 1, HiID 0
      if (found != nullptr) return {{}, HeaderDefect::kTwoDestinations};
      found = at;
      found_size = length;
    }
    at += length;
  }
  if (found == nullptr) return {{}, HeaderDefect::kNoDestination};
  const std::string_view text(reinterpret_cast<const char*>(found), found_size);
  if (text.size() > kMaxAddressSize) {
    return {text.substr(0, kMaxAddressSize), HeaderDefect::kDestinationTooLong};
  }
  return {text, std::nullopt};
}

}  // namespace

std::variant<std::string_view, HeaderFault> destination_text(std::string_view subfields) {
  const FoundDestination found = find_destination(subfields);
  if (found.defect) return HeaderFault{*found.defect, std::string(found.text)};
  return found.text;
}

std::variant<std::string_view, HeaderFault> destination_into(std::string_view subfields,
                                                             Address& address) {
  const FoundDestination found = find_destination(subfields);
  if (found.defect) return HeaderFault{*found.defect, std::string(found.text)};
  if (!parse_address_into(found.text, address)) {
    return HeaderFault{HeaderDefect::kBadDestination, std::string(found.text)};
  }
  return found.text;
}

std::optional<std::string_view> subfield_of(std::string_view subfields, uint16_t id) {
  std::size_t at = 0;
  while (subfields.size() - at >= kSubfieldHeaderSize) {
    const uint32_t low = *word_at(subfields, at, 2);
    const uint32_t high = *word_at(subfields, at + 2, 2);
    const uint32_t length = *word_at(subfields, at + 4);
    at += kSubfieldHeaderSize;
    if (length > subfields.size() - at) return std::nullopt;
    if (low == id && high == 0) return subfields.substr(at, length);
    at += length;
  }
  return std::nullopt;
}

std::string flavoured_attribute(uint32_t attribute, bool crash, bool hold) {
  return word_bytes(flavoured_word(attribute, crash, hold));
}

}  // namespace novra::jam
