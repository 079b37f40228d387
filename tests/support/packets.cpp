// Packets for tests.
#include "support/packets.h"

#include "bso/packet.h"

namespace novra {

// Builds packets from little-endian words and NUL-terminated strings, and walks them back into
// texts. make_packet joins one header, a packed message for each text and a zero word, which is
// where message_texts stops. A text must hold no NUL, since the walk takes the first one as its
// end.
std::string packet_word(uint16_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string packet_header(uint16_t type) {
  std::string h(kPacketHeaderSize, '\0');
  h.replace(0, 4, packet_word(1) + packet_word(2));
  h.replace(kPacketTypeOffset, 2, packet_word(type));
  h.replace(20, 4, packet_word(250) + packet_word(250));
  return h;
}

std::string packed_message(const std::string& text) {
  // The length 44 is given because a plain C string would end at the first NUL, after the date.
  return packet_word(2) + packet_word(1) + packet_word(2) + packet_word(250) + packet_word(250) +
         packet_word(0x0100) + packet_word(0) +
         std::string("24 Dec 26  12:00:00\0Sysop B\0Sysop A\0Subject\0", 44) + text + '\0';
}

std::string make_packet(const std::vector<std::string>& texts) {
  std::string p = packet_header();
  for (const std::string& t : texts) p += packed_message(t);
  return p + packet_word(0);
}

std::string make_packet(std::initializer_list<std::string> texts) {
  return make_packet(std::vector<std::string>(texts));
}

std::vector<std::string> message_texts(const std::string& packet) {
  std::vector<std::string> texts;
  // The walk has no bounds checks of its own, so it relies on this test.
  if (!count_messages(packet)) return texts;
  std::size_t at = kPacketHeaderSize;
  while (packet[at] != 0 || packet[at + 1] != 0) {
    at += 14;
    // Skips date, two names and subject; the first text starts at 58 + 14 + 44 = 116.
    for (int i = 0; i < 4; ++i) at = packet.find('\0', at) + 1;
    const std::size_t end = packet.find('\0', at);
    texts.push_back(packet.substr(at, end - at));
    at = end + 1;
  }
  return texts;
}

}  // namespace novra
