// The base header and the index records.
#include "jam/base.h"

#include <gtest/gtest.h>

#include "jam/format.h"
#include "support/jam_base.h"

namespace novra::jam {
namespace {

TEST(JamBaseHeader, FieldsAndDefects) {
  const JamBase base = build_jam_base(
      {.messages = {{}, {}}, .base_msg_num = 7, .mod_counter = 41});
  // The result holds either the header or a defect, so the alternative is asserted before
  // std::get, which would throw on the wrong one.
  const auto header = parse_base_header(base.jhr);
  ASSERT_TRUE(std::holds_alternative<BaseHeader>(header));
  const BaseHeader& h = std::get<BaseHeader>(header);
  EXPECT_EQ(h.mod_counter, 41u);
  EXPECT_EQ(h.base_msg_num, 7u);

  // The right signature does not save a header that is too short, as the four-byte row shows, and
  // the signature is case-sensitive: "jam" is refused at full length.
  const struct {
    std::string bytes;
    BaseDefect want;
  } defects[] = {
      {"", BaseDefect::kShort},
      {std::string("JAM\0", 4), BaseDefect::kShort},
      {base.jhr.substr(0, kBaseHeaderSize - 1), BaseDefect::kShort},
      {build_jam_base({.bad_base_signature = true}).jhr, BaseDefect::kNoSignature},
      {std::string("jam\0", 4) + base.jhr.substr(4), BaseDefect::kNoSignature},
      {std::string(kBaseHeaderSize, '\0'), BaseDefect::kNoSignature},
  };
  for (const auto& c : defects) {
    SCOPED_TRACE(c.bytes.size());
    const auto got = parse_base_header(c.bytes);
    ASSERT_TRUE(std::holds_alternative<BaseDefect>(got));
    EXPECT_EQ(std::get<BaseDefect>(got), c.want);
    EXPECT_FALSE(reason(c.want).empty());
  }
  // An empty base is the header alone.
  EXPECT_TRUE(std::holds_alternative<BaseHeader>(parse_base_header(build_jam_base({}).jhr)));
}

TEST(JamBaseHeader, ModCounterGoesUpByOneAndWraps) {
  // The result is the four bytes to store, lowest byte first: 0xFF goes up to 0x100, which is
  // written 00 01 00 00.
  EXPECT_EQ(next_mod_counter(0), std::string("\x01\0\0\0", 4));
  EXPECT_EQ(next_mod_counter(0x000000FF), std::string("\0\x01\0\0", 4));
  EXPECT_EQ(next_mod_counter(0x12345678), std::string("\x79\x56\x34\x12", 4));
  // The largest counter wraps to zero and is not treated as an error.
  EXPECT_EQ(next_mod_counter(0xFFFFFFFF), std::string(4, '\0'));
}

TEST(JamIndex, RecordsHolesAndCuts) {
  // The index has one record for each number from 2 to 5, so position 1 is number 3 and position 3
  // is number 5. The gaps at positions 0 and 2 still take up a record.
  JamBase base = build_jam_base({.messages = {{.number = 3}, {.number = 5}}, .base_msg_num = 2});
  // Numbers 2, 4 and 6 have no message: 2 and 4 lie in the gaps, 6 is past the last message.
  ASSERT_EQ(base.jdx.size(), 4 * kIndexRecordSize);
  const struct {
    std::size_t position;
    bool has_message;
    uint32_t offset;
  } cases[] = {
      {0, false, kNoMessage},
      {1, true, base.header_offsets.at(3)},
      {2, false, kNoMessage},
      {3, true, base.header_offsets.at(5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    const std::optional<IndexRecord> record = index_record(base.jdx, c.position);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->has_message(), c.has_message);
    EXPECT_EQ(record->header_offset, c.offset);
  }
  EXPECT_EQ(index_record(base.jdx, 4), std::nullopt);
  // A record is 8 bytes. SIZE_MAX * 8 wraps to 8 below zero, and adding the record size gives 0,
  // so a bounds check done by plain multiplication would let this position through.
  EXPECT_EQ(index_record(base.jdx, SIZE_MAX), std::nullopt);
  // A cut last record is no record.
  const std::string cut = base.jdx.substr(0, base.jdx.size() - 1);
  // 31 bytes hold three whole records; the 7 bytes left over are not counted.
  EXPECT_EQ(index_records(cut.size()), 3u);
  EXPECT_EQ(index_record(cut, 3), std::nullopt);
  // Only both words all ones make a hole: an offset of all ones alone is a message whose header
  // lies past any file.
  const std::string half = std::string("\x00\x00\x00\x00\xff\xff\xff\xff", 8);
  EXPECT_TRUE(index_record(half, 0)->has_message());
}

TEST(JamIndex, MessageNumbersFromBaseMsgNum) {
  EXPECT_EQ(message_number_at({.base_msg_num = 1}, 0), 1u);
  EXPECT_EQ(message_number_at({.base_msg_num = 100}, 5), 105u);
  EXPECT_EQ(message_number_at({.base_msg_num = 0xFFFFFFFF}, 0), 0xFFFFFFFFu);
  // The number is base plus position, as in 100 + 5 = 105. A sum past 32 bits gives no number,
  // where wrapping would give message 0.
  EXPECT_EQ(message_number_at({.base_msg_num = 0xFFFFFFFF}, 1), std::nullopt);
}

}  // namespace
}  // namespace novra::jam
