// The flavour change: every source flavour under every action, and which kinds move.
#include "bso/flavour_change.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

TEST(FlavourChange, EveryFlavourUnderEveryAction) {
  using F = Flavour;
  using A = FlavourAction;
  const std::optional<Flavour> n = std::nullopt;  // stays
  const struct {
    A action;
    std::optional<Flavour> after[5];  // from normal, crash, hold, direct, immediate
  } cases[] = {
      {A::kNone, {n, n, n, n, n}},
      {A::kCrash, {F::kCrash, n, F::kCrash, n, n}},
      {A::kHold, {F::kHold, F::kHold, n, n, n}},
      {A::kStripCrash, {n, F::kNormal, n, n, n}},
      {A::kStripHold, {n, n, F::kNormal, n, n}},
      {A::kStripBoth, {n, F::kNormal, F::kNormal, n, n}},
  };
  for (const auto& c : cases) {
    for (int from = 0; from < 5; ++from) {
      SCOPED_TRACE(static_cast<int>(c.action) * 10 + from);
      EXPECT_EQ(flavour_after(static_cast<Flavour>(from), c.action), c.after[from]);
    }
  }
}

TEST(FlavourChange, PacketsAndFlowFilesMoveFlagsNever) {
  EXPECT_TRUE(kind_moves(FileKind::kPacket, false));
  EXPECT_FALSE(kind_moves(FileKind::kPacket, true));
  EXPECT_TRUE(kind_moves(FileKind::kFlow, false));
  EXPECT_TRUE(kind_moves(FileKind::kFlow, true));
  for (const FileKind kind : {FileKind::kRequest, FileKind::kBusy, FileKind::kCall, FileKind::kHoldUntil, FileKind::kTry}) {
    SCOPED_TRACE(static_cast<int>(kind));
    EXPECT_FALSE(kind_moves(kind, false));
    EXPECT_FALSE(kind_moves(kind, true));
  }
}

}  // namespace
}  // namespace novra
