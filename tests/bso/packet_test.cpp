// FTS-0001 packets: what may be merged, how messages are counted, and what a merge appends.
#include "bso/packet.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "bso/merge.h"
#include "support/packets.h"

namespace novra {
namespace {

std::string word(uint16_t value) { return packet_word(value); }
std::string header(uint16_t type = 2) { return packet_header(type); }
std::string packed(const std::string& text) { return packed_message(text); }
std::string packet(std::initializer_list<std::string> texts) { return make_packet(texts); }

// A packet is a 58-byte header, its messages and a zero word as terminator, so the smallest that
// can be merged has 60 bytes, and a header alone already counts as too short. The type is read at
// its fixed place in the header: a 2 just behind the header does not make up for a type of 0.
TEST(Packet, ShapeOfTheWhole) {
  const struct {
    const char* what;
    std::string bytes;
    PacketShape shape;
  } cases[] = {
      {"two messages", packet({"one\r", "two\r"}), PacketShape::kMergeable},
      {"no message", header() + word(0), PacketShape::kMergeable},
      {"header only", header(), PacketShape::kShortHeader},
      {"cut header", header().substr(0, 57), PacketShape::kShortHeader},
      {"empty", "", PacketShape::kShortHeader},
      {"type 3", header(3) + word(0), PacketShape::kNotType2},
      {"type word misplaced", header(0) + word(2) + word(0), PacketShape::kNotType2},
      {"cut in a message", packet({"one\r"}).substr(0, 100), PacketShape::kNoTerminator},
      {"a byte past the terminator", packet({"one\r"}) + std::string(1, '\0'), PacketShape::kBrokenMessages},
      // Cut one byte into the terminator: the last word is the text's NUL and that byte.
      {"one byte of terminator", header() + packed("x") + std::string(1, '\0'), PacketShape::kBrokenMessages},
      {"a stray word", header() + word(7) + word(0), PacketShape::kBrokenMessages},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(packet_shape(c.bytes), c.shape);
  }
}

// A message starts with the word 2, but a text may hold those bytes too, so searching for them
// would count too many. Only a walk from message to message that ends at the terminator with no
// byte left gives a count; otherwise the result is empty, not the number reached so far.
TEST(Packet, CountsMessagesByWalkingThem) {
  // The length 3 keeps the NUL in the string. packed() adds its own NUL and word(0) two more, so a
  // walk that ends the text at the first NUL takes the next two for the terminator, finds one byte
  // left over and gives no count.
  const std::string tricky = std::string("a\x02\x00", 3);  // text never holds a NUL: cut here
  const struct {
    const char* what;
    std::string bytes;
    std::optional<uint32_t> count;
  } cases[] = {
      {"none", header() + word(0), 0u},
      {"one", packet({"one\r"}), 1u},
      {"three", packet({"one\r", "two\r", "three\r"}), 3u},
      {"0x0002 words in texts", packet({"\x02\x01\x02\x02 two", "x\x02"}), 2u},
      {"empty text", packet({""}), 1u},
      {"a text cut by a NUL then 0x02", header() + packed(tricky) + word(0), std::nullopt},
      {"bytes after the terminator", packet({"one\r"}) + word(0), std::nullopt},
      {"a message without its texts", header() + word(2) + std::string(12, '\x01') + word(0), std::nullopt},
      {"a stray word", header() + word(7) + word(0), std::nullopt},
      {"a fixed part cut", header() + word(2) + word(1) + word(0), std::nullopt},
      {"no terminator", packet({"one\r"}).substr(0, 80), std::nullopt},
      {"short", header().substr(0, 20), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(count_messages(c.bytes), c.count);
  }
}

TEST(Packet, MergeKeepsTheTargetHeaderAndMovesTheTerminatorToTheEnd) {
  const std::string target = packet({"one\r", "two\r"});
  std::string source = packet({"three\r"});
  source[0] = '\x09';  // another origin in the source's header: dropped with it
  const std::variant<MergePlan, MergeRefusal> planned = plan_packet_merge(target, source);
  ASSERT_TRUE(std::holds_alternative<MergePlan>(planned));
  const MergePlan& plan = std::get<MergePlan>(planned);
  // The terminator is the target's last two bytes, so the source's messages begin where it stood
  // and overwrite it.
  EXPECT_EQ(plan.at, target.size() - 2);
  EXPECT_EQ(plan.target_length(), target.size());
  // The source comes without its header but with its terminator, which becomes the end of the
  // merged packet.
  EXPECT_EQ(plan.appended, source.substr(kPacketHeaderSize));
  // The same plan for a target known only by its length, as a recorded step gives it.
  EXPECT_EQ(plan_packet_merge_into(target.size(), source), planned);
  const std::string merged = target.substr(0, plan.at) + plan.appended;
  EXPECT_EQ(merged, packet({"one\r", "two\r", "three\r"}));
  EXPECT_EQ(count_messages(merged), 3u);
}

TEST(Packet, MergeRefusesPacketsThatAreNotWellFormed) {
  const std::string good = packet({"one\r"});
  const struct {
    const char* what;
    std::string target;
    std::string source;
    // Empty when a plan is expected. A source without messages is no refusal, its plan just
    // appends a terminator. With both packets bad the answer is kTarget.
    std::optional<MergeRefusal> refused;
  } cases[] = {
      {"both good", good, good, std::nullopt},
      {"empty source packet", good, header() + word(0), std::nullopt},
      {"target without terminator", good.substr(0, good.size() - 1), good, MergeRefusal::kTarget},
      {"target short", header().substr(0, 40), good, MergeRefusal::kTarget},
      {"target of type 3", header(3) + word(0), good, MergeRefusal::kTarget},
      {"target cut in its terminator", header() + packed("x") + std::string(1, '\0'), good, MergeRefusal::kTarget},
      {"source without terminator", good, good.substr(0, good.size() - 2), MergeRefusal::kSource},
      {"source header only", good, header(), MergeRefusal::kSource},
      {"source of type 0", good, header(0) + word(0), MergeRefusal::kSource},
      {"both bad: the target is named", "", "", MergeRefusal::kTarget},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::variant<MergePlan, MergeRefusal> plan = plan_packet_merge(c.target, c.source);
    const MergeRefusal* refused = std::get_if<MergeRefusal>(&plan);
    EXPECT_EQ(refused != nullptr ? std::optional<MergeRefusal>(*refused) : std::nullopt, c.refused);
  }
}

// A merge a stopped run recorded: the target as a kill may leave it at any moment of the write,
// and before and after it.
TEST(Packet, MergeProgressTellsEachStateAKillLeaves) {
  const std::string target = packet({"one\r"});
  const std::string source = packet({"two\r"});
  // Only the length is passed, since the target's own bytes may be half written by the time a
  // recorded merge is looked at.
  const std::variant<MergePlan, MergeRefusal> planned =
      plan_packet_merge_into(target.size(), source);
  ASSERT_TRUE(std::holds_alternative<MergePlan>(planned));
  const MergePlan& plan = std::get<MergePlan>(planned);
  // The part in front of the terminator, which a merge leaves as it is.
  const std::string before = target.substr(0, plan.at);
  const struct {
    const char* what;
    std::string now;
    // The bytes from plan.at on tell the state: the old terminator is kUntouched, the full
    // appended part kWhole, a shorter beginning of it kPart. That part starts with the word 2,
    // bytes 02 00, so a single 02 is a beginning, while 02 02 differs at its second byte and gives
    // kChanged.
    MergeProgress progress;
  } cases[] = {
      {"untouched", target, MergeProgress::kUntouched},
      {"merged", packet({"one\r", "two\r"}), MergeProgress::kWhole},
      {"one byte written", before + plan.appended.substr(0, 1), MergeProgress::kPart},
      {"all but the terminator", before + plan.appended.substr(0, plan.appended.size() - 2),
       MergeProgress::kPart},
      {"cut back, terminator not yet written", before + std::string(2, '\x02'),
       MergeProgress::kChanged},
      {"another message appended", packet({"one\r", "three\r"}), MergeProgress::kChanged},
      {"shorter than before", target.substr(0, 40), MergeProgress::kChanged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(merge_progress(plan, c.now), c.progress);
  }
  // 59 bytes cannot hold a header and a two-byte terminator, so the length alone is enough to
  // refuse the target. In the second call the source is a bare header, with no terminator to bring
  // along.
  EXPECT_EQ(plan_packet_merge_into(kPacketHeaderSize + 1, source),
            (std::variant<MergePlan, MergeRefusal>(MergeRefusal::kTarget)));
  EXPECT_EQ(plan_packet_merge_into(target.size(), header()),
            (std::variant<MergePlan, MergeRefusal>(MergeRefusal::kSource)));
}

}  // namespace
}  // namespace novra
