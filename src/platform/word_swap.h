// The compare-and-swap of a file's word as both platforms make it: the words it compares and
// stores, and what it reports once made.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/platform.h"

namespace novra {

/// The swap works within the file's first page: the bytes compared and the word among them.
inline constexpr std::size_t kSwapPage = 4096;

/// Whether a swap's arguments are ones it takes: an even offset, the word inside `expected`,
/// and `expected` inside the first page.
inline bool swap_fits(int64_t offset, std::string_view expected) {
  const auto pos = static_cast<std::size_t>(offset);
  return offset >= 0 && pos % 2 == 0 && pos + 2 <= expected.size() && expected.size() <= kSwapPage;
}

/// The old and the new word of a swap as they stand in the file's memory, to compare and store as
/// one 16-bit word: the file's words are little-endian (FTS-0001's and JAM's), the low byte first
/// whatever the host's order.
struct SwapWords {
  uint16_t old_word = 0;
  uint16_t new_word = 0;
};
inline SwapWords swap_words(std::string_view expected, std::size_t pos, uint16_t desired) {
  SwapWords words;
  std::memcpy(&words.old_word, expected.data() + pos, 2);
  const unsigned char new_bytes[2] = {static_cast<unsigned char>(desired & 0xFF),
                                      static_cast<unsigned char>(desired >> 8)};
  std::memcpy(&words.new_word, new_bytes, 2);
  return words;
}

/// Whether the page, looked at again right after the swap, still holds every byte the decision
/// was made on beside the word: the destination fields, the kludge lines read, everything of
/// `expected`. A program that rewrites a header while NOVRA swaps can have written them after the
/// comparison before the swap, and its word (the same as the old one) before the swap itself: the
/// new word would then stand in another message than the one decided on. The word itself is
/// looked at after this, with the platform's atomic load.
inline bool rest_as_decided(const unsigned char* page, std::string_view expected,
                            std::size_t pos) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(expected.data());
  return std::memcmp(page, bytes, pos) == 0 &&
         std::memcmp(page + pos + 2, bytes + pos + 2, expected.size() - pos - 2) == 0;
}

/// What a swap reports from whether the word was swapped in the file's shared page, what the
/// unmapping of the page gave, and a status call of the open file made after it.
///
/// Once the word is swapped, the change is made: the page is the file's own, and the system
/// writes it back whether or not the unmapping or the status call succeeds. A failure of either
/// is then no failure of the swap, and reporting one would hide a change that was made. When the
/// status call fails, the size after the swap is not known: the one way the new word would not
/// be in the file is a cut below it by another program, and such a cut takes the old word with
/// it as well, so that no reader sees either. The swap is reported as made (and as still named:
/// nothing says otherwise). Without a swap, nothing was written, and a failing call is the error.
inline Result<WordSwap> swap_outcome(bool swapped, SysErr unmapped, int64_t word_end,
                                     const Result<FileStatus>& after) {
  if (!swapped && unmapped != SysErr::kNone) return unmapped;
  if (!after.ok()) {
    if (swapped) return WordSwap::kSwapped;
    return after.err();
  }
  // A store past the end of a file cut meanwhile stays in memory, and a cut after the store
  // took the word with it: the file does not hold the word either way.
  if (after->size < word_end) return WordSwap::kTooShort;
  if (!swapped) return WordSwap::kChanged;
  return after->named() ? WordSwap::kSwapped : WordSwap::kSwappedUnnamed;
}

}  // namespace novra
