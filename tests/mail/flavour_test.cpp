// The Crash and Hold decision every store shares: what each action gives, and which messages it
// leaves alone.
#include "mail/flavour.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

// Runs decide_flavour over a table of states, actions and attach_only settings, and compares each
// returned optional with the row's. An empty optional and Flavour{false, false} are different
// answers: the first leaves the message alone, the second is a decision that both flags end off.
// Presence is therefore compared before the flags.
TEST(DecideFlavour, Table) {
  // Both flags start on, so a row shows what an action clears and what it keeps: kCrash gives
  // {true, false}, kStripCrash {false, true}.
  const MailState crash_and_hold{.crash = true, .hold = true};
  const MailState neither{};
  const struct {
    const char* what;
    MailState state;
    Action action;
    bool attach_only;
    std::optional<Flavour> to;  // none: left alone
  } cases[] = {
      {"crash clears hold", crash_and_hold, Action::kCrash, false, Flavour{true, false}},
      {"hold clears crash", crash_and_hold, Action::kHold, false, Flavour{false, true}},
      {"strip crash keeps hold", crash_and_hold, Action::kStripCrash, false, Flavour{false, true}},
      {"strip hold keeps crash", crash_and_hold, Action::kStripHold, false, Flavour{true, false}},
      {"strip both", crash_and_hold, Action::kStripBoth, false, Flavour{false, false}},
      {"already so is a change", {.crash = true}, Action::kCrash, false, Flavour{true, false}},
      {"strip what is not set", neither, Action::kStripBoth, false, Flavour{false, false}},
      {"received", {.received = true}, Action::kCrash, false, std::nullopt},
      {"sent", {.sent = true}, Action::kHold, false, std::nullopt},
      {"not an attach under /F", neither, Action::kCrash, true, std::nullopt},
      {"an attach under /F", {.file_attach = true}, Action::kCrash, true, Flavour{true, false}},
      {"no action", neither, Action::kNone, false, std::nullopt},
      {"no action on an attach", {.file_attach = true}, Action::kNone, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<Flavour> to = decide_flavour(c.state, c.action, c.attach_only);
    ASSERT_EQ(to.has_value(), c.to.has_value());
    // The ASSERT above has shown that both optionals agree, so an empty one here means c.to is
    // empty too and neither may be dereferenced.
    if (!to) continue;
    EXPECT_EQ(to->crash, c.to->crash);
    EXPECT_EQ(to->hold, c.to->hold);
  }
}

}  // namespace
}  // namespace novra
