// Outbound names: read in any case as binkd finds them, written in lower case as it writes them.
#include "bso/outbound_name.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

// The stem is eight hex digits, four for the net and four for the node: 00fa0002 is net 0xfa, node
// 2. The extension gives kind and flavour together, and the normal flavour has a different letter
// in each kind, 'o' in .out but 'f' in .flo, which is why .fut and .olo are refused.
TEST(OutboundName, ReadsEveryKindAndFlavourInAnyCase) {
  const struct {
    const char* name;
    // Kinds without a flavour read as kNormal. Empty for a name that is not exactly eight digits,
    // a dot and a known extension; nothing is trimmed, so one trailing blank is enough to refuse
    // it.
    std::optional<OutboundName> read;
  } cases[] = {
      {"00fa0002.out", OutboundName{0xfa, 2, FileKind::kPacket, OutboundFlavour::kNormal}},
      {"00FA0002.CUT", OutboundName{0xfa, 2, FileKind::kPacket, OutboundFlavour::kCrash}},
      {"00Fa0002.hUt", OutboundName{0xfa, 2, FileKind::kPacket, OutboundFlavour::kHold}},
      {"ffffffff.dut", OutboundName{0xffff, 0xffff, FileKind::kPacket, OutboundFlavour::kDirect}},
      {"00000000.iut", OutboundName{0, 0, FileKind::kPacket, OutboundFlavour::kImmediate}},
      {"00fa0002.flo", OutboundName{0xfa, 2, FileKind::kFlow, OutboundFlavour::kNormal}},
      {"00fa0002.clo", OutboundName{0xfa, 2, FileKind::kFlow, OutboundFlavour::kCrash}},
      {"00fa0002.HLO", OutboundName{0xfa, 2, FileKind::kFlow, OutboundFlavour::kHold}},
      {"00fa0002.dlo", OutboundName{0xfa, 2, FileKind::kFlow, OutboundFlavour::kDirect}},
      {"00fa0002.ilo", OutboundName{0xfa, 2, FileKind::kFlow, OutboundFlavour::kImmediate}},
      {"00fa0002.req", OutboundName{0xfa, 2, FileKind::kRequest, OutboundFlavour::kNormal}},
      {"00FA0002.BSY", OutboundName{0xfa, 2, FileKind::kBusy, OutboundFlavour::kNormal}},
      {"00fa0002.csy", OutboundName{0xfa, 2, FileKind::kCall, OutboundFlavour::kNormal}},
      {"00fa0002.hld", OutboundName{0xfa, 2, FileKind::kHoldUntil, OutboundFlavour::kNormal}},
      {"00fa0002.try", OutboundName{0xfa, 2, FileKind::kTry, OutboundFlavour::kNormal}},
      {"00fa0002.fut", std::nullopt},   // no such flavour letter for packets
      {"00fa0002.olo", std::nullopt},   // nor for flow files
      {"00fa0002.stc", std::nullopt},
      {"00fa0002.pnt", std::nullopt},   // a point folder, not a file
      {"00fg0002.out", std::nullopt},
      {"0fa0002.out", std::nullopt},
      {"000fa0002.out", std::nullopt},
      {"00fa0002out", std::nullopt},
      {"00fa0002_out", std::nullopt},
      {"00fa0002.out ", std::nullopt},
      {"+0fa0002.out", std::nullopt},
      {"2db99200_Normal_2_250_2_0.pkttmp", std::nullopt},  // CrashMail's packet waiting for a flag
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_outbound_name(c.name), c.read);
  }
}

// The loops count up to kTry and kImmediate, so a kind or flavour added after these in its enum
// goes untested until the bound is moved.
TEST(OutboundName, WritesLowerCaseAndReadsBack) {
  for (int kind = 0; kind <= static_cast<int>(FileKind::kTry); ++kind) {
    for (int flavour = 0; flavour <= static_cast<int>(OutboundFlavour::kImmediate); ++flavour) {
      // 0x0EF1 needs its leading zero written, and both numbers have letters among their digits,
      // so lost padding or upper case shows in the text.
      const OutboundName name{0xABCD, 0x0EF1, static_cast<FileKind>(kind), static_cast<OutboundFlavour>(flavour)};
      SCOPED_TRACE(kind * 10 + flavour);
      const std::string text = outbound_name(name);
      EXPECT_EQ(text.substr(0, 9), "abcd0ef1.");
      OutboundName expected = name;
      // Writing such a kind drops the flavour, so it can only come back as kNormal: a busy flag
      // given kHold is written as plain 00fa0002.bsy.
      if (!has_flavour(name.kind)) expected.flavour = OutboundFlavour::kNormal;
      EXPECT_EQ(parse_outbound_name(text), expected);
    }
  }
  EXPECT_EQ(outbound_name({250, 2, FileKind::kPacket, OutboundFlavour::kCrash}), "00fa0002.cut");
  EXPECT_EQ(outbound_name({250, 2, FileKind::kFlow, OutboundFlavour::kNormal}), "00fa0002.flo");
  EXPECT_EQ(outbound_name({250, 2, FileKind::kBusy, OutboundFlavour::kHold}), "00fa0002.bsy");
}

TEST(OutboundName, PointFilesAndFolders) {
  const std::optional<PointFileName> point = parse_point_file_name("00000005.HUT");
  // The checks below dereference the optional, which is undefined when it is empty, so a failure
  // here has to end the test.
  ASSERT_TRUE(point.has_value());
  EXPECT_EQ(point->point, 5);
  EXPECT_EQ(point->kind, FileKind::kPacket);
  EXPECT_EQ(point->flavour, OutboundFlavour::kHold);
  // Read as one hex number, 00010005 is 65541, above the 65535 that 16 bits hold; it must be
  // refused, not cut down to point 5.
  EXPECT_FALSE(parse_point_file_name("00010005.out").has_value());  // a point is 16 bits
  EXPECT_FALSE(parse_point_file_name("00000000.hlo").has_value());  // points count from 1

  EXPECT_EQ(parse_point_folder_name("00fa0002.pnt"), (NetNode{250, 2}));
  EXPECT_EQ(parse_point_folder_name("00FA0002.PNT"), (NetNode{250, 2}));
  EXPECT_FALSE(parse_point_folder_name("00fa0002.out").has_value());
  EXPECT_FALSE(parse_point_folder_name("00fa000x.pnt").has_value());
}

// The zone is three hex digits after the dot, neither fewer nor more, which makes outb.fff, 4095,
// the highest. The digits may be in either case, but the part before the dot must match the given
// folder name exactly.
TEST(OutboundName, ZoneFolders) {
  const struct {
    const char* name;
    std::optional<uint16_t> zone;
  } cases[] = {
      {"outb.003", 3}, {"outb.fff", 4095}, {"outb.FFF", 4095}, {"outb.00a", 10},
      {"outb.000", std::nullopt},  // no zone 0
      {"outb", std::nullopt},      {"outb.03", std::nullopt},  {"outb.0003", std::nullopt},
      {"outb.00g", std::nullopt},  {"OUTB.003", std::nullopt},  // the folder name as spelt
      {"outc.003", std::nullopt},  {"outb_003", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_zone_folder_name("outb", c.name), c.zone);
  }
}

}  // namespace
}  // namespace novra
