// binkd's .try record, with the bytes binkd 1.1a wrote on loopback: a refused call, a session
// that went well, the record after the failed calls made the node held.
#include "bso/try_file.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

std::string bytes(std::initializer_list<int> head, std::string_view text = "") {
  std::string b;
  for (const int c : head) b += static_cast<char>(c);
  return b.append(text);
}

TEST(TryFile, WhatBinkdWrote) {
  const struct {
    const char* what;
    std::string bytes;
    std::optional<TryRecord> record;
  } cases[] = {
      {"a refused call", bytes({0, 0, 1, 0, 18}, "Connection refused"),
       TryRecord{0, 1, "Connection refused"}},
      {"a session that went well", bytes({1, 0, 0, 0, 11}, "CONNECT/BND"),
       TryRecord{1, 0, "CONNECT/BND"}},
      {"held: counters back to 0", bytes({0, 0, 0, 0, 18}, "Connection refused"),
       TryRecord{0, 0, "Connection refused"}},
      {"counters are little-endian words", bytes({0x34, 0x12, 0xff, 0xff, 0}),
       TryRecord{0x1234, 0xffff, ""}},
      {"bytes after the text are left out", bytes({0, 0, 2, 0, 3}, "EOFjunk"),
       TryRecord{0, 2, "EOF"}},
      {"a text of 255 bytes", bytes({0, 0, 1, 0, 255}, std::string(255, 'x')),
       TryRecord{0, 1, std::string(255, 'x')}},
      {"empty", "", std::nullopt},
      {"no length byte", bytes({0, 0, 1, 0}), std::nullopt},
      {"text cut short", bytes({0, 0, 1, 0, 18}, "Connection"), std::nullopt},
      {"a text file", "12 errors\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(parse_try_file(c.bytes), c.record);
  }
}

}  // namespace
}  // namespace novra
