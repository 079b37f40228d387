// Byte helpers for the stored message header.
#include "netmail/header.h"

namespace novra {
namespace {

int byte_at(std::string_view buf, std::size_t offset) {
  return offset < buf.size() ? static_cast<unsigned char>(buf[offset]) : 0;
}

}  // namespace

int16_t get_signed16(std::string_view buf, std::size_t offset) {
  const auto word = static_cast<uint16_t>(byte_at(buf, offset) | (byte_at(buf, offset + 1) << 8));
  return static_cast<int16_t>(word);
}

int attr_low(std::string_view buf) { return byte_at(buf, kAttrOffset); }
int attr_high(std::string_view buf) { return byte_at(buf, kAttrOffset + 1); }

std::string encode_attr(int low, int high) {
  return {static_cast<char>(low & 0xFF), static_cast<char>(high & 0xFF)};
}

std::string rebuild_header(std::string_view buf, std::string_view new_attr) {
  std::string header(buf.substr(0, kAttrOffset));
  header.resize(kAttrOffset, ' ');
  header.append(new_attr.substr(0, 2));
  header.append(buf.size() > kAttrOffset + 2 ? buf.substr(kAttrOffset + 2, 2) : std::string_view{});
  header.resize(kHeaderSize, ' ');
  return header;
}

std::size_t find_topt(std::string_view buf) {
  const std::size_t at = buf.find("\x01TOPT");
  return at == std::string_view::npos ? 0 : at + 1;
}

}  // namespace novra
