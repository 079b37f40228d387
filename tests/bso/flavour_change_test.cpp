// The flavour change: every source flavour under every action through the shared decision, and
// "/F" taking flow files only.
#include "bso/flavour_change.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

// The flavour a file moves to, or none when it stays as it is.
std::optional<OutboundFlavour> after(FileKind kind, OutboundFlavour from, Action action,
                                     bool flow_only) {
  const std::optional<MailState> state = mail_state_of(kind, from);
  if (!state) return std::nullopt;
  const std::optional<Flavour> decided = decide_flavour(*state, action, flow_only);
  if (!decided) return std::nullopt;
  const OutboundFlavour to = outbound_flavour(*decided);
  if (to == from) return std::nullopt;
  return to;
}

TEST(FlavourChange, EveryFlavourUnderEveryAction) {
  using F = OutboundFlavour;
  using A = Action;
  const std::optional<F> n = std::nullopt;  // stays
  const struct {
    A action;
    std::optional<F> after[5];  // from normal, crash, hold, direct, immediate
  } cases[] = {
      {A::kNone, {n, n, n, n, n}},
      {A::kCrash, {F::kCrash, n, F::kCrash, n, n}},
      {A::kHold, {F::kHold, F::kHold, n, n, n}},
      {A::kStripCrash, {n, F::kNormal, n, n, n}},
      {A::kStripHold, {n, n, F::kNormal, n, n}},
      {A::kStripBoth, {n, F::kNormal, F::kNormal, n, n}},
  };
  for (const auto& c : cases) {
    for (const FileKind kind : {FileKind::kPacket, FileKind::kFlow}) {
      for (int from = 0; from < 5; ++from) {
        SCOPED_TRACE(static_cast<int>(c.action) * 100 + static_cast<int>(kind) * 10 + from);
        EXPECT_EQ(after(kind, static_cast<F>(from), c.action, false), c.after[from]);
      }
    }
  }
}

TEST(FlavourChange, FileAttachesOnlyMeansFlowFilesOnly) {
  EXPECT_EQ(after(FileKind::kPacket, OutboundFlavour::kNormal, Action::kCrash, true), std::nullopt);
  EXPECT_EQ(after(FileKind::kFlow, OutboundFlavour::kNormal, Action::kCrash, true),
            OutboundFlavour::kCrash);
  for (const FileKind kind : {FileKind::kRequest, FileKind::kBusy, FileKind::kCall,
                              FileKind::kHoldUntil, FileKind::kTry}) {
    SCOPED_TRACE(static_cast<int>(kind));
    EXPECT_EQ(mail_state_of(kind, OutboundFlavour::kNormal), std::nullopt);
  }
}

}  // namespace
}  // namespace novra
