// The FTS-0001 attribute word onto the shared decision and back: which bits each action sets and
// strips, and which messages it leaves. Only the word itself comes back: nothing else of a header
// is ever written.
#include "netmail/attribute_change.h"

#include <gtest/gtest.h>

#include "netmail/header.h"
#include "support/messages.h"

namespace novra {
namespace {

TEST(ChangeAttributes, Table) {
  const struct {
    uint16_t before;
    Action action;
    bool attach_only;
    std::optional<uint16_t> after;  // none: left alone
  } cases[] = {
      {0x0202, Action::kHold, false, 0x0200},     {0x0202, Action::kCrash, false, 0x0002},
      {0x0202, Action::kStripBoth, false, 0x0000}, {0x0202, Action::kStripCrash, false, 0x0200},
      {0x0202, Action::kStripHold, false, 0x0002}, {0x0181, Action::kCrash, false, 0x0183},
      {0x0002, Action::kCrash, false, 0x0002},    // already so: written all the same
      {0xFDF1, Action::kHold, false, 0xFFF1},     // every other bit as read
      {0x0004, Action::kCrash, false, std::nullopt},  // Recd
      {0x0008, Action::kCrash, false, std::nullopt},  // Sent
      {0x000C, Action::kStripBoth, false, std::nullopt},
      {0x0100, Action::kCrash, true, std::nullopt},   // no FileAttached
      {0x0110, Action::kCrash, true, 0x0112},
      {0x0110, Action::kNone, true, std::nullopt},
      {0x0202, Action::kNone, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    const std::string message = make_message({.attr = c.before, .text = std::string(900, 't')});
    const std::string bytes = message.substr(0, kMessageReadSize);
    const std::optional<Flavour> flavour = decide_flavour(mail_state(bytes), c.action, c.attach_only);
    const std::optional<std::string> word =
        flavour ? std::optional(attribute_word(bytes, *flavour)) : std::nullopt;
    ASSERT_EQ(word.has_value(), c.after.has_value());
    if (!word) continue;
    ASSERT_EQ(word->size(), 2u);  // low byte, high byte
    EXPECT_EQ(attribute_of(std::string(kAttrOffset, ' ') + *word), *c.after);
  }
}

}  // namespace
}  // namespace novra
