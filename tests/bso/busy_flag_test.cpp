// Busy flags: binkd's, CrashMail's and NOVRA's own, and the step NOVRA records in its own.
#include "bso/busy_flag.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

TEST(BusyFlag, WhoseFlagItIs) {
  // The first line gives the pid and the second line the owner. A flag is ours only with both a
  // valid pid and the novra marker, so the marker after an empty first line does not count. Zero,
  // 2147483648 (2 to the 31st), and a leading blank all give no pid.
  const struct {
    const char* what;
    std::string bytes;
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
  // The number at the end is written for the two merge steps only; a plain move leaves it out and
  // reads back as 0. The largest value, 18446744073709551615, is 2 to the 64th less 1 and must
  // survive the round trip.
  const struct {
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
    EXPECT_EQ(busy_flag_text(4711, c.step), c.text);
    const BusyFlag flag = parse_busy_flag(c.text);
    EXPECT_EQ(flag.pid, 4711u);
    EXPECT_TRUE(flag.ours);
    EXPECT_EQ(flag.step, c.step);
  }
}

TEST(BusyFlag, AStepCutShortIsNoStep) {
  // A damaged step leaves the flag ours and drops only the step. Too few or too many words, an
  // unknown step word and trailing letters in the number all count as damage, as does
  // 18446744073709551616, which is one past 64 bits.
  for (const char* text : {"1\nnovra move 00fa0002.out\n", "1\nnovra merge-packet a b\n", "1\nnovra merge-packet a b 12x\n",
                           "1\nnovra merge-flow a b 18446744073709551616\n", "1\nnovra jump a b\n",
                           "1\nnovra move a b c\n"}) {
    SCOPED_TRACE(text);
    const BusyFlag flag = parse_busy_flag(text);
    EXPECT_TRUE(flag.ours);
    EXPECT_FALSE(flag.step.has_value());
  }
}

}  // namespace
}  // namespace novra
