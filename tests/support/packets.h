// FTS-0001 type 2 packets for tests, built byte by byte: a 58-byte header, packed messages, the
// terminating word.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace novra {

/// A little-endian word.
std::string packet_word(uint16_t value);
/// A type 2 header from 2:250/1 to 2:250/2.
std::string packet_header(uint16_t type = 2);
/// A packed message with this text; its texts may hold 0x02 0x00 pairs that are no message
/// starts.
std::string packed_message(const std::string& text);
/// A whole packet of messages with these texts.
std::string make_packet(std::initializer_list<std::string> texts);
std::string make_packet(const std::vector<std::string>& texts);
/// The texts of a packet's messages in order, by walking it; empty for a packet it cannot walk.
std::vector<std::string> message_texts(const std::string& packet);

}  // namespace novra
