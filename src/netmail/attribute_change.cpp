// The attribute change.
#include "netmail/attribute_change.h"

#include <cstdint>

#include "netmail/header.h"

namespace novra {
namespace {

// Maps a stored message's two attribute bytes to a MailState and a Flavour back to those bytes.
// Crash sits in the low byte and Hold in the high one, so each is changed in its own byte and the
// other bits stay.
uint8_t with_bit(uint8_t byte, uint8_t bit, bool on) {
  return on ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

}  // namespace

MailState mail_state(std::string_view bytes) {
  const uint8_t low = attr_low(bytes);
  const uint8_t high = attr_high(bytes);
  return {(low & kAttrCrash) != 0, (high & kAttrHold) != 0, (low & kAttrSent) != 0,
          (low & kAttrRecd) != 0, (low & kAttrFileAttached) != 0};
}

std::string attribute_word(std::string_view bytes, const Flavour& flavour) {
  const uint8_t low = with_bit(attr_low(bytes), kAttrCrash, flavour.crash);
  const uint8_t high = with_bit(attr_high(bytes), kAttrHold, flavour.hold);
  // The low byte goes first, as the word is stored.
  return std::string{static_cast<char>(low), static_cast<char>(high)};
}

}  // namespace novra
