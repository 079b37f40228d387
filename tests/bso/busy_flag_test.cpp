// Busy flags: binkd's, CrashMail's and NOVRA's own, and the step NOVRA records in its own.
#include "bso/busy_flag.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

// The first line gives the pid and the second the owner, and each is checked apart:
// "4711\nsomething\n" has a pid yet is not NOVRA's. The marker alone is not enough either, as
// "\nnovra\n" leaves both unset.
TEST(BusyFlag, WhoseFlagItIs) {
  const struct {
    const char* what;
    std::string bytes;
    // Empty when the first line is no plain decimal number within 31 bits and above 0: 2147483648
    // is 2^31, one too many, and a leading blank is refused rather than skipped.
    std::optional<uint32_t> pid;
    bool ours;
  } cases[] = {
      {"binkd's", "16800\n", 16800u, false},
      {"binkd's without line end", "16800", 16800u, false},
      {"CR LF", "16800\r\n", 16800u, false},
      {"CrashMail's: empty", "", std::nullopt, false},
      {"garbage", "garbage", std::nullopt, false},
      {"pid 0", "0\n", std::nullopt, false},
      {"past 31 bits", "2147483648\n", std::nullopt, false},
      {"blank before", " 12\n", std::nullopt, false},
      {"NOVRA's", "4711\nnovra\n", 4711u, true},
      {"NOVRA's with CR LF", "4711\r\nnovra\r\n", 4711u, true},
      {"a marker without pid", "\nnovra\n", std::nullopt, false},
      {"another program's second line", "4711\nsomething\n", 4711u, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BusyFlag flag = parse_busy_flag(c.bytes);
    EXPECT_EQ(flag.pid, c.pid);
    EXPECT_EQ(flag.ours, c.ours);
  }
}

TEST(BusyFlag, OwnFlagTextCarriesTheStep) {
  EXPECT_EQ(busy_flag_text(4711, std::nullopt), "4711\nnovra\n");
  const struct {
    // A plain move has no number in its text, so its count must be 0 for the step to come back
    // equal; the merges write theirs last. 18446744073709551615 is 2^64 - 1, the largest value 64
    // bits hold, and must come through the text unchanged.
    MoveStep step;
    const char* text;
  } cases[] = {
      {{StepKind::kMove, "00fa0002.out", "00fa0002.cut", 0}, "4711\nnovra move 00fa0002.out 00fa0002.cut\n"},
      {{StepKind::kMergePacket, "00fa0002.out", "00fa0002.cut", 246},
       "4711\nnovra merge-packet 00fa0002.out 00fa0002.cut 246\n"},
      {{StepKind::kMergeFlow, "00fa0002.pnt/00000005.flo", "00fa0002.pnt/00000005.clo", 18446744073709551615u},
       "4711\nnovra merge-flow 00fa0002.pnt/00000005.flo 00fa0002.pnt/00000005.clo 18446744073709551615\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The literal pins the bytes on disk. A round trip alone would also pass if writer and reader
    // changed together, and flags already written would then no longer be read.
    EXPECT_EQ(busy_flag_text(4711, c.step), c.text);
    const BusyFlag flag = parse_busy_flag(c.text);
    EXPECT_EQ(flag.pid, 4711u);
    EXPECT_TRUE(flag.ours);
    EXPECT_EQ(flag.step, c.step);
  }
}

// A damaged step leaves the flag ours but without a step, so a caller still learns the owner and
// gets no half-read names to act on. Refused are a missing name, a missing or unclean number, 2^64
// as one past the largest count, an unknown verb, and a move with a word too many.
TEST(BusyFlag, AStepCutShortIsNoStep) {
  for (const char* text : {"1\nnovra move 00fa0002.out\n", "1\nnovra merge-packet a b\n", "1\nnovra merge-packet a b 12x\n",
                           "1\nnovra merge-flow a b 18446744073709551616\n", "1\nnovra jump a b\n",
                           "1\nnovra move a b c\n"}) {
    SCOPED_TRACE(text);
    const BusyFlag flag = parse_busy_flag(text);
    EXPECT_TRUE(flag.ours);
    EXPECT_FALSE(flag.step.has_value());
  }
}

// A step is taken only when it names the flag's node's own files: whoever may write the outbound
// may write a flag, and a flag's names must never lead outside the node.
TEST(BusyFlag, AStepFitsItsNodeOnlyWithTheNodesOwnNames) {
  using K = StepKind;
  // The names are judged as a pair as well as alone: both must be bare names of this node,
  // different even when case is ignored, of one kind, and of the kind the step merges. So
  // 00fa0002.out to 00fa0002.clo fails though each name is fine by itself.
  const struct {
    const char* what;
    MoveStep step;
    bool fits;
  } cases[] = {
      {"a move", {K::kMove, "00fa0002.out", "00fa0002.cut", 0}, true},
      {"a flow move", {K::kMove, "00fa0002.hlo", "00fa0002.flo", 0}, true},
      {"any case", {K::kMove, "00FA0002.OUT", "00fa0002.cut", 0}, true},
      {"a packet merge", {K::kMergePacket, "00fa0002.out", "00fa0002.cut", 60}, true},
      {"a flow merge", {K::kMergeFlow, "00fa0002.flo", "00fa0002.clo", 3}, true},
      {"up", {K::kMove, "../victim", "../victim", 0}, false},
      {"up to a node's name", {K::kMove, "../00fa0002.out", "00fa0002.cut", 0}, false},
      {"absolute", {K::kMove, "/etc/passwd", "00fa0002.cut", 0}, false},
      {"absolute target", {K::kMergeFlow, "00fa0002.flo", "/etc/passwd", 0}, false},
      {"a folder part", {K::kMove, "00fa0002.pnt/00000005.out", "00fa0002.pnt/00000005.cut", 0}, false},
      {"a backslash", {K::kMove, "x\\00fa0002.out", "00fa0002.cut", 0}, false},
      {"another node", {K::kMove, "00fa0003.out", "00fa0003.cut", 0}, false},
      {"another node's target", {K::kMergePacket, "00fa0002.out", "00fa0003.cut", 60}, false},
      {"another net", {K::kMove, "00fb0002.out", "00fb0002.cut", 0}, false},
      {"one file twice", {K::kMove, "00fa0002.out", "00fa0002.out", 0}, false},
      {"one file twice in two cases", {K::kMove, "00fa0002.out", "00FA0002.OUT", 0}, false},
      {"a packet into a flow file", {K::kMove, "00fa0002.out", "00fa0002.clo", 0}, false},
      {"a flow merge of packets", {K::kMergeFlow, "00fa0002.out", "00fa0002.cut", 0}, false},
      {"a packet merge of flow files", {K::kMergePacket, "00fa0002.flo", "00fa0002.clo", 0}, false},
      {"a flag", {K::kMove, "00fa0002.bsy", "00fa0002.csy", 0}, false},
      {"a request", {K::kMove, "00fa0002.req", "00fa0002.cut", 0}, false},
      {"a hidden name", {K::kMergePacket, "00fa0002.out.novra", "00fa0002.cut", 60}, false},
      {"empty", {K::kMove, "", "", 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(step_fits_node(c.step, 0x00fa, 0x0002), c.fits);
  }
  // A point's files in its node's point folder: 0000PPPP.
  EXPECT_TRUE(step_fits_node({K::kMove, "00000005.out", "00000005.hut", 0}, 0, 5));
  // With net 0 and node 5 the names must begin with 00000005, so neither another point's file nor
  // a file named after a full node fits here.
  EXPECT_FALSE(step_fits_node({K::kMove, "00000006.out", "00000006.hut", 0}, 0, 5));
  EXPECT_FALSE(step_fits_node({K::kMove, "00fa0002.out", "00fa0002.hut", 0}, 0, 5));
}

}  // namespace
}  // namespace novra
