// The little-endian reader and writer of JAM's words.
#include "jam/format.h"

namespace novra::jam {

std::string word_bytes(uint32_t word) {
  std::string bytes(4, '\0');
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>((word >> (8 * i)) & 0xFF);
  return bytes;
}

}  // namespace novra::jam
