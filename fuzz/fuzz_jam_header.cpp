// A JAM message header and its subfields from any bytes, and the same bytes as an address text.
// The parsers must never read past what they are given, and what they accept must be what the
// bytes hold: the fields at their offsets, a DADDRESS inside the subfields whose four numbers
// read back into the same address.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_check.h"
#include "jam/address.h"
#include "jam/format.h"
#include "jam/message_header.h"

using namespace novra;
using namespace novra::jam;

namespace {

std::string text_of(const Address& a) {
  std::string text;
  text.append(a.zone).append(":").append(a.net).append("/").append(a.node);
  if (!a.point.empty()) text.append(".").append(a.point);
  if (!a.domain.empty()) text.append("@").append(a.domain);
  return text;
}

void check_address(std::string_view text) {
  // Into an address that holds another one's parts, as in a walk.
  Address reused{"1", "2", "3", "4", "left over"};
  if (!parse_address_into(text, reused)) return;
  const Address* const address = &reused;
  // The numbers as their decimal texts: the same address again from them, and the text itself
  // once its leading zeros and a point 0 are taken out. The parts of an address are pieces of
  // the text it was read from, so that text is kept while `again` is compared.
  const std::string numbers = text_of(*address);
  Address again;
  check(parse_address_into(numbers, again) && again == *address,
        "an address does not read back from its numbers");
  for (const std::string_view* number : {&address->zone, &address->net, &address->node}) {
    check(!number->empty() && number->size() <= 5 && (number->size() == 1 || number->front() != '0'),
          "a number of no or too many digits, or with a leading zero");
  }
  check(address->point.empty() || (address->point.size() <= 5 && address->point.front() != '0'),
        "a point 0 or a point with a leading zero");
  check(text.size() >= numbers.size(), "an address longer than its text");
}

void check_header(std::string_view bytes, uint64_t bytes_to_end) {
  // As the store reads a header: the fixed part, judged against the end of .jhr, then the
  // destination among exactly SubfieldLen bytes after it.
  const auto parsed = parse_fixed_part(bytes, std::min<uint64_t>(bytes_to_end, bytes.size()));
  if (const HeaderDefect* defect = std::get_if<HeaderDefect>(&parsed)) {
    check(!reason(*defect).empty(), "a defect without a reason");
    return;
  }
  const FixedPart& fixed = std::get<FixedPart>(parsed);
  check(bytes.substr(0, 4) == kSignature, "a header without the signature");
  // A DELETED header is passed over unread, whatever its SubfieldLen says.
  const bool deleted = (fixed.attribute & kAttrDeleted) != 0;
  check(deleted || (kMessageHeaderSize + uint64_t{fixed.subfield_len} <= bytes.size() &&
                    kMessageHeaderSize + uint64_t{fixed.subfield_len} <= bytes_to_end),
        "subfields past the end");
  check(fixed.subfield_len == *word_at(bytes, kSubfieldLenOffset) &&
            fixed.message_number == *word_at(bytes, kMessageNumberOffset) &&
            fixed.attribute == *word_at(bytes, kAttributeOffset),
        "a field not read from its offset");

  const std::string attribute =
      flavoured_attribute(fixed.attribute, (bytes.size() & 1) != 0, (bytes.size() & 2) != 0);
  check(attribute.size() == 4, "the Attribute bytes are not four");
  check(((*word_at(attribute, 0) ^ fixed.attribute) & ~(kAttrCrash | kAttrHold)) == 0,
        "a bit other than CRASH or HOLD changed");

  if (deleted) return;
  const std::string_view subfields = bytes.substr(kMessageHeaderSize, fixed.subfield_len);
  Address address{"1", "2", "3", "4", "left over"};
  const auto found = destination_into(subfields, address);
  if (const HeaderFault* fault = std::get_if<HeaderFault>(&found)) {
    check(!reason(fault->defect).empty(), "a defect without a reason");
    check(fault->destination_text.size() <= kMaxAddressSize, "a fault keeps a long text");
    return;
  }
  const std::string_view text = std::get<std::string_view>(found);
  check(text.size() <= kMaxAddressSize, "a DADDRESS over 100 bytes");
  check(text.data() >= subfields.data() &&
            text.data() + text.size() <= subfields.data() + subfields.size(),
        "a DADDRESS that is not in the subfields");
  Address again;
  check(parse_address_into(text, again) && again == address,
        "the destination is not its text's address");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string copy(reinterpret_cast<const char*>(data), size);  // exactly size bytes
  const std::string_view bytes(copy);
  check_address(bytes);
  check_header(bytes, bytes.size());
  // A caller that read only a window of the file: the first bytes, the file going on past them.
  check_header(bytes.substr(0, bytes.size() / 2), bytes.size());
  // A caller whose file ends before the bytes it hands over.
  check_header(bytes, bytes.size() / 3);
  // The subfields alone, as a caller that read them apart from the fixed part hands them over.
  Address address;
  const auto found = destination_into(bytes, address);
  if (const auto* text = std::get_if<std::string_view>(&found)) {
    check(text->size() <= kMaxAddressSize, "a DADDRESS over 100 bytes");
  }
  return 0;
}
