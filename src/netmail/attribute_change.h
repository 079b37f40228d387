// Setting or stripping Crash and Hold in an FTS-0001 message's attribute word: the word's bits
// as the state the decision reads, and the decided flavour back into the word.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mail/action.h"
#include "mail/flavour.h"

namespace novra {

/// What the attribute word of a message's first bytes says.
MailState mail_state(std::string_view bytes);

/// The attribute word to write back at offset 186, as stored (low byte, high byte), or none
/// when the message is left alone (decide_flavour). Every bit but Crash and Hold stays as read.
std::optional<std::string> change_attributes(std::string_view bytes, Action action,
                                             bool attach_only);

}  // namespace novra
