// Setting or stripping Crash and Hold in an FTS-0001 message's attribute word: the word's bits
// as the state the decision reads, and the decided flavour back into the word.
#pragma once

#include <string>
#include <string_view>

#include "mail/flavour.h"

namespace novra {

/// What the attribute word of a message's first bytes says.
MailState mail_state(std::string_view bytes);

/// The attribute word to write back at offset 186, as stored (low byte, high byte), with Crash
/// and Hold as the flavour has them; every other bit stays as read.
std::string attribute_word(std::string_view bytes, const Flavour& flavour);

}  // namespace novra
