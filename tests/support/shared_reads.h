// Reads of shared files and what each is to give, checked as one table: for the tests of
// read_shared on the memory file system and on the real one.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "platform/shared_file.h"

namespace novra {

// One read: the name (in `folder`, or as the operator typed it with kNoFolder), its bound and
// how it is applied, and the refusal it meets or, with none, the bytes it gives.
struct SharedReadCase {
  std::string name;
  int folder;
  int64_t bound;
  ReadBound how;
  std::optional<SharedRefusal::Why> why;  // none: read
  std::string bytes;
};

// Each case read by `read(folder, name, bound, how)`; a read that gives the wrong kind of result
// ends the table (call it under ASSERT_NO_FATAL_FAILURE).
template <typename Read>
void expect_shared_reads(std::span<const SharedReadCase> cases, Read read) {
  for (const SharedReadCase& c : cases) {
    SCOPED_TRACE(c.name + " bound " + std::to_string(c.bound));
    const SharedRead r = read(c.folder, c.name, c.bound, c.how);
    if (c.why) {
      ASSERT_TRUE(std::holds_alternative<SharedRefusal>(r));
      EXPECT_EQ(std::get<SharedRefusal>(r).why, *c.why);
    } else {
      ASSERT_TRUE(std::holds_alternative<SharedBytes>(r));
      EXPECT_EQ(std::get<SharedBytes>(r).bytes, c.bytes);
    }
  }
}

}  // namespace novra
