// Stored messages for tests, built byte by byte in the FTS-0001 layout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace novra {

struct MessageFields {
  int net = 250;
  int node = 10;
  uint16_t attr = 0x0100;  // Local
  std::string text = "Hello\r";  // after the header; a NUL is added
  int orig_net = 250;
  int orig_node = 1;
};

/// A whole message file: the 190-byte header and the text.
std::string make_message(const MessageFields& fields);

/// The same with a point kludge line "\x01TOPT <point>\r" in front of the text.
std::string make_point_message(MessageFields fields, std::string_view point);

/// The message with another attribute word, every other byte as it was: as another program
/// rewrites it in place, or as a run leaves it.
std::string with_attributes(std::string message, uint16_t attr);

/// The attribute word of a message file's bytes.
uint16_t attribute_of(std::string_view message);

}  // namespace novra
