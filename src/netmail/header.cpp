// Byte helpers for the stored message header.
#include "netmail/header.h"

namespace novra {
namespace {

uint8_t byte_at(std::string_view bytes, std::size_t offset) {
  // The cast keeps a byte of 0x80 or more from sign-extending into the high byte when get_signed16
  // joins two.
  return offset < bytes.size() ? static_cast<uint8_t>(bytes[offset]) : 0;
}

}  // namespace

int16_t get_signed16(std::string_view bytes, std::size_t offset) {
  // Bytes 0x34 0x12 give 0x1234 (4660); 0xFF 0xFF give 65535, which becomes -1.
  const auto word = static_cast<uint16_t>(byte_at(bytes, offset) | (byte_at(bytes, offset + 1) << 8));
  return static_cast<int16_t>(word);
}

uint8_t attr_low(std::string_view bytes) { return byte_at(bytes, kAttrOffset); }
uint8_t attr_high(std::string_view bytes) { return byte_at(bytes, kAttrOffset + 1); }

Kludges find_kludges(std::string_view bytes) {
  Kludges found;
  for (std::size_t at = bytes.find('\x01'); at != std::string_view::npos;
       at = bytes.find('\x01', at + 1)) {
    const std::string_view rest = bytes.substr(at + 1);
    // The test for an empty field keeps the first match; a later duplicate never replaces it.
    if (!found.topt && rest.starts_with("TOPT")) found.topt = at;
    if (!found.intl && rest.starts_with("INTL ")) found.intl = at;
    if (found.topt && found.intl) break;
  }
  return found;
}

}  // namespace novra
