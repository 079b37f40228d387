// The first item of a whole text, as NOVRA.CFG's reader takes it byte by byte: for tests that
// hold the bytes in memory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/config_file.h"

namespace novra {

/// The first item of the text (up to a Ctrl-Z); none when it passes the text limit.
inline std::optional<std::string> first_item(std::string_view text) {
  FirstItemReader reader;
  for (const char c : text) {
    if (c == '\x1a' || !reader.feed(c)) break;
  }
  if (reader.too_long()) return std::nullopt;
  return reader.item();
}

}  // namespace novra
