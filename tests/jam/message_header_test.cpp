// A message header's fixed part, its subfields, its destination and its Attribute bytes.
#include "jam/message_header.h"

#include <gtest/gtest.h>

#include "jam/base.h"
#include "jam/format.h"
#include "support/jam_base.h"

namespace novra::jam {
namespace {

// The bytes of message `number` from its header to the end of .jhr.
std::string_view at_header(const JamBase& base, uint32_t number) {
  // The view points into base.jhr, so the base must outlive it. A number the base was not built
  // with makes at() throw and ends the test there.
  return std::string_view(base.jhr).substr(base.header_offsets.at(number));
}

// Builds one subfield as .jhr keeps it: an ID word, a length word, then the data. A caller may
// pass a length that disagrees with the data, which is how the defect cases below are made.
std::string subfield(uint16_t low, uint16_t high, std::string_view data,
                     std::optional<uint32_t> length = std::nullopt) {
  // LoID fills the low half of the first word and HiID the high half, so subfield(1, 1, ...)
  // starts with 0x00010001 and is not the ID of a DADDRESS, which needs a high half of 0.
  std::string bytes = word_bytes(low | (uint32_t{high} << 16)) +
                      word_bytes(length.value_or(static_cast<uint32_t>(data.size())));
  return bytes + std::string(data);
}

// A header as the store takes it: the fixed part, judged against the end of .jhr (bytes past
// what `bytes` holds count as past it), then the destination among exactly SubfieldLen bytes
// after it.
struct Header {
  FixedPart fixed;
  std::string destination_text;
  Address destination;
};
struct Fault {
  // Set for defects of the fixed part and of the subfields alike; message_number tells the two
  // apart, being empty when the fixed part itself was refused.
  HeaderDefect defect;
  std::optional<uint32_t> message_number;  // when the fixed part was taken
  std::string destination_text;
};
// Runs the two parsing steps in the order they depend on: the fixed part yields SubfieldLen, and
// only then can the subfields be cut out and searched for the destination.
std::variant<Header, Fault> read_header(std::string_view bytes, uint64_t bytes_to_end) {
  // The smaller of the two sizes counts, so a SubfieldLen that passes here is fully held by
  // `bytes`. Without the min, a view shorter than the file would reach destination_into with fewer
  // bytes than SubfieldLen promises.
  const auto fixed = parse_fixed_part(bytes, std::min<uint64_t>(bytes_to_end, bytes.size()));
  if (const HeaderDefect* defect = std::get_if<HeaderDefect>(&fixed)) {
    return Fault{*defect, std::nullopt, ""};
  }
  const FixedPart& part = std::get<FixedPart>(fixed);
  Address address{"9", "9", "9", "9", "left over"};  // as a walk's, reused
  // The substr cannot throw, because a taken fixed part means that at least kMessageHeaderSize
  // bytes are there. Bytes after SubfieldLen, such as the next message's header, are kept out of
  // the search.
  const auto found =
      destination_into(bytes.substr(kMessageHeaderSize, part.subfield_len), address);
  if (const HeaderFault* fault = std::get_if<HeaderFault>(&found)) {
    return Fault{fault->defect, part.message_number, fault->destination_text};
  }
  return Header{part, std::string(std::get<std::string_view>(found)), address};
}

// The first message has another one behind it and the second ends the file, so both ways a header
// can be bounded are read. The second also carries a number that does not follow from its
// position.
TEST(JamMessageHeader, ATossedAndAnEditedMessage) {
  const JamBase base =
      build_jam_base({.messages = {{.attribute = kAttrPrivate | kAttrSent | kAttrTypeNet,
                                    .destination = "2:250/2.5",
                                    .text = "Some text\r"},
                                   {.number = 9,
                                    .attribute = kAttrLocal | kAttrCrash,
                                    .destination = "21:1/100@othernet"}}});
  const auto first = read_header(at_header(base, 1), at_header(base, 1).size());
  ASSERT_TRUE(std::holds_alternative<Header>(first));
  const Header& h = std::get<Header>(first);
  EXPECT_EQ(h.fixed.message_number, 1u);
  EXPECT_EQ(h.fixed.attribute, kAttrPrivate | kAttrSent | kAttrTypeNet);
  // The two headers stand back to back, so the distance between them less the fixed part is what
  // the first one's subfields take.
  EXPECT_EQ(h.fixed.subfield_len,
            base.header_offsets.at(9) - base.header_offsets.at(1) - kMessageHeaderSize);
  EXPECT_EQ(h.destination_text, "2:250/2.5");
  EXPECT_EQ(h.destination, (Address{"2", "250", "2", "5", ""}));

  // Only the fixed part and the subfields are read: the view may end right after them.
  const std::string_view last = at_header(base, 9);
  const auto second = read_header(last, last.size());
  ASSERT_TRUE(std::holds_alternative<Header>(second));
  EXPECT_EQ(std::get<Header>(second).fixed.message_number, 9u);
  EXPECT_EQ(std::get<Header>(second).destination,
            (Address{"21", "1", "100", "", "othernet"}));
}

// Each row spoils one thing in an otherwise good message and names the defect expected, together
// with the address text that may still be shown.
TEST(JamMessageHeader, DefectsOfOneMessage) {
  const std::string long_address = "2:250/2@" + std::string(93, 'd');  // 101 bytes
  // A subfield starts with two words, 8 bytes, so the 5-byte one is cut within them. A DatLen of 3
  // over the two bytes "xy" runs one byte past the end, and one of 0xFFFFFFFF would wrap to 7 if 8
  // were added in 32 bits. The literal with \x07 is split because the "2" after it would otherwise
  // be read as part of the hex escape.
  const struct {
    const char* what;
    JamMessageFields message;
    HeaderDefect want;
    std::string shown;  // the DADDRESS text the fault keeps for the skip line
  } cases[] = {
      {"no signature", {.bad_signature = true}, HeaderDefect::kNoSignature, ""},
      {"SubfieldLen past the end",
       {.subfield_len = 0x7FFFFFFF},
       HeaderDefect::kSubfieldsPastEnd,
       ""},
      {"SubfieldLen all ones", {.subfield_len = 0xFFFFFFFF}, HeaderDefect::kSubfieldsPastEnd, ""},
      {"DatLen past SubfieldLen",
       {.extra_subfields = subfield(9, 0, "xy", 3)},
       HeaderDefect::kSubfieldIncomplete,
       ""},
      {"DatLen all ones",
       {.extra_subfields = subfield(9, 0, "", 0xFFFFFFFF)},
       HeaderDefect::kSubfieldIncomplete,
       ""},
      {"a subfield header cut",
       {.extra_subfields = std::string("\x01\0\0\0\x05", 5)},
       HeaderDefect::kSubfieldIncomplete,
       ""},
      {"SubfieldLen ends inside a subfield",
       {.subfield_len = 30},
       HeaderDefect::kSubfieldIncomplete,
       ""},
      {"no DADDRESS", {.destination = std::nullopt}, HeaderDefect::kNoDestination, ""},
      {"no subfields at all", {.subfield_len = 0}, HeaderDefect::kNoDestination, ""},
      {"a DADDRESS with a HiID is another subfield",
       {.destination = std::nullopt, .extra_subfields = subfield(1, 1, "2:250/2")},
       HeaderDefect::kNoDestination,
       ""},
      {"two DADDRESS",
       {.extra_subfields = subfield(1, 0, "2:250/3")},
       HeaderDefect::kTwoDestinations,
       ""},
      {"DADDRESS of 101 bytes",
       {.destination = long_address},
       HeaderDefect::kDestinationTooLong,
       long_address.substr(0, 100)},
      {"DADDRESS empty", {.destination = ""}, HeaderDefect::kBadDestination, ""},
      {"DADDRESS without a zone", {.destination = "250/2"}, HeaderDefect::kBadDestination, "250/2"},
      {"DADDRESS with a control byte",
       {.destination = "2:250/\x07"
                       "2"},
       HeaderDefect::kBadDestination,
       "2:250/\x07"
       "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    JamMessageFields message = c.message;
    // A lone message gets number 1 by default, so a 4 in the fault can only have come from the
    // header that was read.
    message.number = 4;
    const JamBase base = build_jam_base({.messages = {message}});
    const std::string_view bytes = at_header(base, 4);
    const auto got = read_header(bytes, bytes.size());
    // An ASSERT, since std::get on the wrong alternative would throw instead of naming the failing
    // row.
    ASSERT_TRUE(std::holds_alternative<Fault>(got));
    const Fault& fault = std::get<Fault>(got);
    EXPECT_EQ(fault.defect, c.want);
    EXPECT_EQ(fault.destination_text, c.shown);
    // A defect of the subfields comes with the fixed part, and its number, taken.
    const bool fixed_taken =
        c.want != HeaderDefect::kNoSignature && c.want != HeaderDefect::kSubfieldsPastEnd;
    EXPECT_EQ(fault.message_number,
              fixed_taken ? std::optional<uint32_t>(4) : std::nullopt);
    EXPECT_FALSE(reason(c.want).empty());
  }
  // A DADDRESS of exactly 100 bytes is taken.
  const std::string hundred = "2:250/2@" + std::string(92, 'd');
  const JamBase base = build_jam_base({.messages = {{.destination = hundred}}});
  EXPECT_TRUE(std::holds_alternative<Header>(
      read_header(at_header(base, 1), at_header(base, 1).size())));
}

// The view's size and the caller's end vary separately, to show that the nearer of them decides
// whether the subfields fit.
TEST(JamMessageHeader, CutsAndWhatTheCallerSaysOfTheEnd) {
  const JamBase base = build_jam_base({.messages = {{}}});
  const std::string_view whole = at_header(base, 1);
  const uint32_t subfield_len = *word_at(whole, kSubfieldLenOffset);
  // With a view one byte short and an end 50 bytes past the message, read_header still passes on
  // the view's size, so the subfields end one byte too late.
  const struct {
    const char* what;
    std::size_t view;  // bytes handed over
    uint64_t to_end;   // bytes the caller says .jhr has from the offset on
    std::optional<HeaderDefect> want;
  } cases[] = {
      {"nothing", 0, 0, HeaderDefect::kIncomplete},
      {"cut in the fixed part", kMessageHeaderSize - 1, kMessageHeaderSize - 1,
       HeaderDefect::kIncomplete},
      {"the fixed part alone", kMessageHeaderSize, kMessageHeaderSize,
       HeaderDefect::kSubfieldsPastEnd},
      {"one subfield byte short", whole.size() - 1, whole.size() - 1,
       HeaderDefect::kSubfieldsPastEnd},
      {"the file is longer than the view", whole.size() - 1, whole.size() + 50,
       HeaderDefect::kSubfieldsPastEnd},
      {"the caller's end before the view's", whole.size(), whole.size() - 1,
       HeaderDefect::kSubfieldsPastEnd},
      {"whole", whole.size(), whole.size(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = read_header(whole.substr(0, c.view), c.to_end);
    if (c.want) {
      ASSERT_TRUE(std::holds_alternative<Fault>(got));
      EXPECT_EQ(std::get<Fault>(got).defect, *c.want);
    } else {
      EXPECT_TRUE(std::holds_alternative<Header>(got));
    }
  }
  // The fixed part alone, read first, judges SubfieldLen against the file's end.
  const std::string_view fixed = whole.substr(0, kMessageHeaderSize);
  // Here parse_fixed_part is called directly, with an end beyond the bytes handed over. It accepts
  // them, so SubfieldLen is judged by the end it is told and not by the size of its view; one byte
  // less in that end and it refuses.
  EXPECT_EQ(std::get<FixedPart>(parse_fixed_part(fixed, whole.size())).subfield_len, subfield_len);
  EXPECT_EQ(std::get<HeaderDefect>(parse_fixed_part(fixed, whole.size() - 1)),
            HeaderDefect::kSubfieldsPastEnd);
}

// An offset must lie behind the 1024 bytes of the base header and leave room for a whole fixed
// part of 76 bytes: 1024 + 76 = 1100 just fits, and so does 1924 + 76 = 2000. The largest offset
// is there because 0xFFFFFFFF + 76 in 32 bits would wrap to 75 and seem to fit.
TEST(JamMessageHeader, HeaderOffsets) {
  const struct {
    uint64_t offset;
    uint64_t jhr_size;
    std::optional<HeaderDefect> want;
  } cases[] = {
      {0, 2000, HeaderDefect::kOffsetInBaseHeader},  // would read the base header as a message
      {1023, 2000, HeaderDefect::kOffsetInBaseHeader}, {1024, 1100, std::nullopt},
      {1024, 1099, HeaderDefect::kIncomplete},         {1924, 2000, std::nullopt},
      {1925, 2000, HeaderDefect::kIncomplete},         {2000, 2000, HeaderDefect::kIncomplete},
      {0xFFFFFFFF, 2000, HeaderDefect::kIncomplete},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(check_header_offset(c.offset, c.jhr_size), c.want);
  }
}

// Walks a base by its index: the first record stands for message 3, the second for the hole at 4,
// and the last two for 5 and 6.
TEST(JamMessageHeader, EveryMessageOfABaseThroughItsIndex) {
  const JamBase base = build_jam_base({
      .messages = {{.destination = "2:250/2"},
                   {.number = 5, .destination = "2:250/3.1", .deleted = true},
                   {.destination = "1:2/3@x"}},
      .base_msg_num = 3,
      .holes = {4},
  });
  const BaseHeader header = std::get<BaseHeader>(parse_base_header(base.jhr));
  std::vector<std::pair<uint32_t, std::string>> seen;
  for (std::size_t i = 0; i < index_records(base.jdx.size()); ++i) {
    const IndexRecord record = *index_record(base.jdx, i);
    // A hole keeps its place in the index, so it is passed over without shifting the numbers of
    // the records after it.
    if (!record.has_message()) continue;
    // Must come before the substr below, which throws for an offset past the end of .jhr.
    ASSERT_EQ(check_header_offset(record.header_offset, base.jhr.size()), std::nullopt);
    const std::string_view bytes = std::string_view(base.jhr).substr(record.header_offset);
    const Header h = std::get<Header>(read_header(bytes, bytes.size()));
    // The number in the header and the one that follows from the record's position have to agree.
    EXPECT_EQ(h.fixed.message_number, *message_number_at(header, i));
    // A deleted message is still found by the walk; only its attribute tells, so it is marked in
    // the text compared.
    seen.emplace_back(h.fixed.message_number,
                      h.destination_text + ((h.fixed.attribute & kAttrDeleted) ? " deleted" : ""));
  }
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, std::string>>{
                      {3, "2:250/2"}, {5, "2:250/3.1 deleted"}, {6, "1:2/3@x"}}));
}

TEST(JamAttribute, OnlyCrashAndHoldChange) {
  // Every bit except the two that may change, to prove that the rest pass through whether they
  // were set or clear.
  const uint32_t all_but = ~(kAttrCrash | kAttrHold);
  const struct {
    uint32_t before;
    bool crash;
    bool hold;
    uint32_t after;
  } cases[] = {
      {kAttrLocal, true, false, kAttrLocal | kAttrCrash},
      {kAttrLocal | kAttrHold, true, false, kAttrLocal | kAttrCrash},
      {kAttrLocal | kAttrCrash, false, true, kAttrLocal | kAttrHold},
      {kAttrLocal | kAttrCrash | kAttrHold, false, false, kAttrLocal},
      {0, true, true, kAttrCrash | kAttrHold},
      {all_but, true, false, all_but | kAttrCrash},
      {0xFFFFFFFF, false, false, all_but},
      {kAttrDeleted | kAttrImmediate | kAttrDirect, false, true,
       kAttrDeleted | kAttrImmediate | kAttrDirect | kAttrHold},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    // Both flags are set to what is asked, not just added: a Hold already there goes when only
    // crash is asked for, and with neither asked for both are cleared.
    const std::string bytes = flavoured_attribute(c.before, c.crash, c.hold);
    ASSERT_EQ(bytes.size(), kAttributeSize);
    EXPECT_EQ(word_at(bytes, 0), c.after);
  }
  // The bytes go where the header keeps its Attribute word.
  JamBase base = build_jam_base({.messages = {{.attribute = kAttrLocal | kAttrTypeNet}}});
  // The replacement is as long as the word it covers, so nothing in .jhr moves and header_offsets
  // stays right.
  base.jhr.replace(base.header_offsets.at(1) + kAttributeOffset, kAttributeSize,
                   flavoured_attribute(base.attribute(1), true, false));
  EXPECT_EQ(base.attribute(1), kAttrLocal | kAttrTypeNet | kAttrCrash);
}

// Words are little-endian and must lie wholly inside the bytes. Of five bytes, offset 1 is the
// last with a full word behind it, since 1 + 4 = 5; a two-byte read still fits at 3.
TEST(JamFormat, WordsAreBoundsChecked) {
  const std::string bytes("\x01\x02\x03\x04\x05", 5);
  EXPECT_EQ(word_at(bytes, 0), 0x04030201u);
  EXPECT_EQ(word_at(bytes, 1), 0x05040302u);
  EXPECT_EQ(word_at(bytes, 2), std::nullopt);
  EXPECT_EQ(word_at(bytes, 3, 2), 0x0504u);
  EXPECT_EQ(word_at(bytes, 4, 2), std::nullopt);
  // Offset plus size would wrap here, SIZE_MAX + 4 to 3 and SIZE_MAX - 1 + 2 to 0, and a check on
  // the sum would let both through.
  EXPECT_EQ(word_at(bytes, SIZE_MAX), std::nullopt);
  EXPECT_EQ(word_at(bytes, SIZE_MAX - 1, 2), std::nullopt);
  EXPECT_EQ(word_bytes(0x04030201), bytes.substr(0, 4));
}

}  // namespace
}  // namespace novra::jam

namespace novra::jam {
namespace {

// The subject a listing reads of a file attach: the first subfield of its kind, HiID 0; none
// where the subfields up to it are cut.
TEST(JamMessageHeader, SubfieldOfAKind) {
  // A subject with HiID 1 stands first, to be passed over, and two with HiID 0 follow, of which
  // the earlier must win.
  const std::string fields = subfield(kDestinationAddressId, 0, "2:250/10") +
                             subfield(kSubjectId, 1, "not this") +
                             subfield(kSubjectId, 0, "a.zip b.zip") + subfield(kSubjectId, 0, "second");
  EXPECT_EQ(subfield_of(fields, kSubjectId), "a.zip b.zip");
  EXPECT_EQ(subfield_of(fields, kDestinationAddressId), "2:250/10");
  EXPECT_EQ(subfield_of(fields, 7), std::nullopt);
  // The last subfield takes 8 + 6 = 14 bytes, so cutting 20 also takes 6 from the subject before
  // it. That one still says 11 bytes but has only the 5 of "a.zip", and no shortened subject is
  // returned.
  EXPECT_EQ(subfield_of(fields.substr(0, fields.size() - 20), kSubjectId), std::nullopt);
  EXPECT_EQ(subfield_of("", kSubjectId), std::nullopt);
}

}  // namespace
}  // namespace novra::jam
