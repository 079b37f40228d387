// Stored messages for tests.
#include "support/messages.h"

#include <stdexcept>

#include "netmail/header.h"

namespace novra {

// Builds messages as byte strings: fixed offsets in a zero-filled header are overwritten, then the
// text and a NUL follow. The attribute word goes in last, through the function that also changes
// it in finished messages.
std::string make_message(const MessageFields& fields) {
  std::string m(kHeaderSize, '\0');
  auto put16 = [&m](std::size_t at, int value) {
    m[at] = static_cast<char>(value & 0xFF);
    m[at + 1] = static_cast<char>((value >> 8) & 0xFF);
  };
  const std::string from = "Sysop";
  const std::string to = "Operator";
  const std::string subject = "Test";
  const std::string date = "23 Dec 26  12:00:00";
  // Each replace takes out as many bytes as it puts in, so later offsets hold and leftover zeros
  // end the strings.
  m.replace(0, from.size(), from);
  m.replace(36, to.size(), to);
  m.replace(72, subject.size(), subject);
  m.replace(144, date.size(), date);
  put16(166, fields.node);
  put16(168, fields.orig_node);
  put16(172, fields.orig_net);
  put16(174, fields.net);
  m += fields.text;
  m += '\0';
  return with_attributes(std::move(m), fields.attr);
}

std::string make_point_message(MessageFields fields, std::string_view point) {
  fields.text = "\x01TOPT " + std::string(point) + "\r" + fields.text;
  return make_message(fields);
}

std::string with_attributes(std::string message, uint16_t attr) {
  if (message.size() < kAttrOffset + 2) throw std::out_of_range("no Attribute word");
  const char word[2] = {static_cast<char>(attr & 0xFF), static_cast<char>(attr >> 8)};
  // The explicit length matters: 0x0100 is stored as 00 01, and a C-string replace would stop at
  // the zero.
  return message.replace(kAttrOffset, sizeof word, word, sizeof word);
}

uint16_t attribute_of(std::string_view message) {
  // Without the unsigned casts, a low byte of 0x80 could sign-extend and overwrite the high byte.
  return static_cast<uint16_t>(static_cast<unsigned char>(message.at(kAttrOffset)) |
                               (static_cast<unsigned char>(message.at(kAttrOffset + 1)) << 8));
}

}  // namespace novra
