// The names a file attach's subject holds, and which of them name a file beside the message.
#include "mail/attached_files.h"

#include <gtest/gtest.h>

#include <string>

namespace novra {
namespace {

TEST(AttachedFiles, NamesBetweenBlanksUpToTheNul) {
  using Names = std::vector<std::string_view>;
  EXPECT_EQ(attached_names("a.zip"), Names({"a.zip"}));
  EXPECT_EQ(attached_names("  a.zip \t/f/b.zip  "), Names({"a.zip", "/f/b.zip"}));
  EXPECT_EQ(attached_names(std::string_view("a.zip\0b.zip", 11)), Names({"a.zip"}));
  EXPECT_EQ(attached_names(""), Names());
  EXPECT_EQ(attached_names("   "), Names());
}

// Whoever may write a message may name any path: only a plain name names a file beside it.
TEST(AttachedFiles, OnlyAPlainNameIsBesideTheMessage) {
  for (const std::string_view beside : {"a.zip", "A.ZIP", ".hidden", "a..b"}) {
    SCOPED_TRACE(std::string(beside));
    EXPECT_TRUE(names_file_beside(beside));
  }
  for (const std::string_view elsewhere :
       {"", ".", "..", "/etc/shadow", "../secret", "sub/a.zip", "..\\secret", "C:\\FILES\\A.ZIP",
        "C:a.zip", "a.zip/"}) {
    SCOPED_TRACE(std::string(elsewhere));
    EXPECT_FALSE(names_file_beside(elsewhere));
  }
}

}  // namespace
}  // namespace novra
