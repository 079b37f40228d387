// binkd's .try record.
#include "bso/try_file.h"

namespace novra {
namespace {

constexpr std::size_t kFixedBytes = 5;  // two counters and the length byte

uint16_t word_at(std::string_view bytes, std::size_t offset) {
  // The low byte comes first, so bytes 0x2C 0x01 give 300. Casting through unsigned char keeps a
  // byte above 0x7F from sign-extending over the other.
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                               static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

}  // namespace

std::optional<TryRecord> parse_try_file(std::string_view bytes) {
  if (bytes.size() < kFixedBytes) return std::nullopt;
  const std::size_t length = static_cast<unsigned char>(bytes[4]);
  // Checked before the cut, since substr would quietly return a shorter text.
  if (bytes.size() < kFixedBytes + length) return std::nullopt;
  return TryRecord{word_at(bytes, 0), word_at(bytes, 2),
                   std::string(bytes.substr(kFixedBytes, length))};
}

}  // namespace novra
