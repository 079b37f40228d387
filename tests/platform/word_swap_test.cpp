// What a swap of a file's word reports once it is made: a failure of the calls after the swap
// never hides a change that was made, and never reports one that was not.
#include "platform/word_swap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace novra {
namespace {

FileStatus status(int64_t size, bool named = true) {
  FileStatus st;
  st.kind = EntryKind::kRegular;
  st.size = size;
  st.names = named ? 1 : 0;
  return st;
}

TEST(SwapWords, TheWordsStandInMemoryAsTheFileHoldsThem) {
  const std::string expected("\x00\x01\x02\x81\x03", 5);
  const SwapWords words = swap_words(expected, 2, 0x1234);
  unsigned char old_bytes[2];
  unsigned char new_bytes[2];
  std::memcpy(old_bytes, &words.old_word, 2);
  std::memcpy(new_bytes, &words.new_word, 2);
  EXPECT_EQ(old_bytes[0], 0x02);
  EXPECT_EQ(old_bytes[1], 0x81);
  EXPECT_EQ(new_bytes[0], 0x34);  // low byte first, as FTS-0001 and JAM store a word
  EXPECT_EQ(new_bytes[1], 0x12);
}

// The look at the page right after the swap: every byte decided on but the word's two, which
// hold the new word by then.
TEST(RestAsDecided, SeesAChangeToAnyByteDecidedOnButTheWord) {
  std::string decided(300, 't');
  decided[166] = 10;  // the destination node
  decided[186] = 0x00;
  decided[187] = 0x01;
  const struct {
    const char* what;
    std::size_t at;  // the byte changed in the page, or npos for none
    bool as_decided;
  } cases[] = {
      {"nothing but the word", std::string::npos, true},
      {"the destination node", 166, false},
      {"the first byte", 0, false},
      {"a kludge line after the header", 250, false},
      {"the last byte decided on", 299, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string page = decided + std::string(100, 'x');  // the page goes on past what was read
    page[186] = 0x02;  // the new word, Crash set
    if (c.at != std::string::npos) page[c.at] = static_cast<char>(page[c.at] + 1);
    EXPECT_EQ(rest_as_decided(reinterpret_cast<const unsigned char*>(page.data()), decided, 186),
              c.as_decided);
  }
}

TEST(SwapOutcome, FailingCallsAfterASwapReportTheSwapAndNothingElse) {
  constexpr int64_t kWordEnd = 188;  // the FTS-0001 attribute word at 186
  const struct {
    const char* what;
    bool swapped;
    SysErr unmapped;
    Result<FileStatus> after;
    Result<WordSwap> expected;
  } cases[] = {
      {"swapped", true, SysErr::kNone, status(190), WordSwap::kSwapped},
      {"swapped, then renamed over", true, SysErr::kNone, status(190, false),
       WordSwap::kSwappedUnnamed},
      {"swapped, cut below the word meanwhile", true, SysErr::kNone, status(187),
       WordSwap::kTooShort},
      {"the word just fits", true, SysErr::kNone, status(kWordEnd), WordSwap::kSwapped},
      {"swapped, the unmapping fails", true, SysErr::kIo, status(190), WordSwap::kSwapped},
      {"swapped, the status call fails", true, SysErr::kNone, SysErr::kIo, WordSwap::kSwapped},
      {"swapped, both fail", true, SysErr::kOther, SysErr::kIo, WordSwap::kSwapped},
      {"changed", false, SysErr::kNone, status(190), WordSwap::kChanged},
      {"not swapped, cut", false, SysErr::kNone, status(100), WordSwap::kTooShort},
      {"not swapped, the unmapping fails", false, SysErr::kIo, status(190), SysErr::kIo},
      {"not swapped, the status call fails", false, SysErr::kNone, SysErr::kNoSpace,
       SysErr::kNoSpace},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Result<WordSwap> got = swap_outcome(c.swapped, c.unmapped, kWordEnd, c.after);
    ASSERT_EQ(got.err(), c.expected.err());
    if (got.ok()) {
      EXPECT_EQ(*got, *c.expected);
    }
  }
}

}  // namespace
}  // namespace novra
