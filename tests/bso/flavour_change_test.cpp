// A packet's or flow file's flavour as the shared decision's state, and the decided flavour
// back. What a run then moves, every flavour under every action, is told by whole runs
// (tests/app/outbound_run_test.cpp).
#include "bso/flavour_change.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

TEST(FlavourChange, PacketsAndFlowFilesOfNormalCrashAndHoldAreStatesOfTheDecision) {
  using F = OutboundFlavour;
  const struct {
    FileKind kind;
    F flavour;
    bool crash;
    bool hold;
    bool file_attach;
  } cases[] = {
      {FileKind::kPacket, F::kNormal, false, false, false},
      {FileKind::kPacket, F::kCrash, true, false, false},
      {FileKind::kPacket, F::kHold, false, true, false},
      {FileKind::kFlow, F::kNormal, false, false, true},
      {FileKind::kFlow, F::kCrash, true, false, true},
      {FileKind::kFlow, F::kHold, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind) * 10 + static_cast<int>(c.flavour));
    const std::optional<MailState> state = mail_state_of(c.kind, c.flavour);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->crash, c.crash);
    EXPECT_EQ(state->hold, c.hold);
    EXPECT_EQ(state->file_attach, c.file_attach);
    // Nothing in a name says sent or received: what is in the outbound waits to be sent.
    EXPECT_FALSE(state->sent);
    EXPECT_FALSE(state->received);
  }
}

TEST(FlavourChange, DirectImmediateAndFilesWithoutAFlavourGiveTheDecisionNothing) {
  for (const FileKind kind : {FileKind::kPacket, FileKind::kFlow}) {
    SCOPED_TRACE(static_cast<int>(kind));
    EXPECT_EQ(mail_state_of(kind, OutboundFlavour::kDirect), std::nullopt);
    EXPECT_EQ(mail_state_of(kind, OutboundFlavour::kImmediate), std::nullopt);
  }
  for (const FileKind kind : {FileKind::kRequest, FileKind::kBusy, FileKind::kCall,
                              FileKind::kHoldUntil, FileKind::kTry}) {
    SCOPED_TRACE(static_cast<int>(kind));
    EXPECT_EQ(mail_state_of(kind, OutboundFlavour::kNormal), std::nullopt);
  }
}

TEST(FlavourChange, TheDecidedFlavourAsALetter) {
  EXPECT_EQ(outbound_flavour(Flavour{.crash = false, .hold = false}), OutboundFlavour::kNormal);
  EXPECT_EQ(outbound_flavour(Flavour{.crash = true, .hold = false}), OutboundFlavour::kCrash);
  EXPECT_EQ(outbound_flavour(Flavour{.crash = false, .hold = true}), OutboundFlavour::kHold);
}

}  // namespace
}  // namespace novra
