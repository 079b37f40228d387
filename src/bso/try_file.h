// binkd's record of its tries with a node, NNNNnnnn.try beside the node's mail: two 16-bit
// little-endian counters, the sessions that went well and the calls that failed since, then one
// length byte and that many bytes of text, binkd's word on its last try ("Connection refused",
// or "CONNECT/BND" after a session that went well). binkd 1.1a writes it after every call
// attempt; once the failed calls reach its `try` setting it makes NNNNnnnn.hld (the Unix time
// the node is held until, as decimal digits) and sets both counters back to 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace novra {

struct TryRecord {
  uint16_t sessions = 0;  // sessions that went well
  uint16_t failed = 0;    // calls that failed since
  std::string last;       // binkd's text of its last try, as bytes
  bool operator==(const TryRecord&) const = default;
};

/// The record in a .try file's bytes; nothing when they are shorter than the counters and the
/// length byte, or shorter than the text the length byte gives. Bytes after the text are not
/// binkd's and are left out.
std::optional<TryRecord> parse_try_file(std::string_view bytes);

}  // namespace novra
