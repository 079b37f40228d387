// The little-endian reader and writer of JAM's words.
#include "jam/format.h"

namespace novra::jam {

std::optional<uint32_t> word_at(std::string_view bytes, std::size_t offset, std::size_t size) {
  if (offset > bytes.size() || bytes.size() - offset < size) return std::nullopt;
  uint32_t word = 0;
  for (std::size_t i = size; i-- > 0;) {
    word = (word << 8) | static_cast<uint8_t>(bytes[offset + i]);
  }
  return word;
}

std::string word_bytes(uint32_t word) {
  std::string bytes(4, '\0');
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>((word >> (8 * i)) & 0xFF);
  return bytes;
}

}  // namespace novra::jam
