// The set of names a search has found.
#include "dos/found_names.h"

#include <gtest/gtest.h>

#include <string>

namespace novra {
namespace {

TEST(FoundNames, EachNameOnceSizedOnceOrGrowing) {
  for (const std::size_t reserved : {std::size_t{0}, std::size_t{50003}, std::size_t{10}}) {
    SCOPED_TRACE(reserved);
    FoundNames names;
    names.reserve(reserved);
    EXPECT_TRUE(names.insert("17.MSG"));
    EXPECT_FALSE(names.insert("17.MSG"));
    EXPECT_TRUE(names.insert("17.MS"));        // a prefix is another name
    EXPECT_TRUE(names.insert("12345678.MSG"));
    EXPECT_FALSE(names.insert("123456789.MSG"));  // no short name: never added
    EXPECT_FALSE(names.insert(""));
    for (int i = 0; i < 50000; ++i) EXPECT_TRUE(names.insert(std::to_string(i) + "A.MSG"));
    for (int i = 0; i < 50000; i += 7) EXPECT_FALSE(names.insert(std::to_string(i) + "A.MSG"));
    EXPECT_EQ(names.size(), 50003u);
    EXPECT_FALSE(names.insert("17.MSG"));
    names.clear();
    EXPECT_TRUE(names.insert("17.MSG"));
  }
}

}  // namespace
}  // namespace novra
