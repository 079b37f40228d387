// The stored message header's fields, the attribute bytes and the TOPT search.
#include "netmail/header.h"

#include <gtest/gtest.h>

#include "support/messages.h"

namespace novra {
namespace {

TEST(Header, SignedFieldsAndAttributeBytes) {
  std::string m = make_message({.net = 250, .node = 0, .attr = 0x0202});
  EXPECT_EQ(get_signed16(m, kDestNetOffset), 250);
  EXPECT_EQ(get_signed16(m, kDestNodeOffset), 0);
  EXPECT_EQ(attr_low(m), 2);
  EXPECT_EQ(attr_high(m), 2);
  m[kDestNetOffset] = '\xff';
  m[kDestNetOffset + 1] = '\xff';
  EXPECT_EQ(get_signed16(m, kDestNetOffset), -1);
}

TEST(Header, AnEmptyFileReadsAsBlanks) {
  const std::string blanks(kMessageReadSize, ' ');
  EXPECT_EQ(get_signed16(blanks, kDestNetOffset), 8224);
  EXPECT_EQ(attr_low(blanks), 32);
  EXPECT_EQ(attr_high(blanks), 32);
}

TEST(Header, ToptIsFoundAnywhereInTheBufferUpperCaseOnly) {
  std::string buf(kMessageReadSize, ' ');
  EXPECT_EQ(find_kludges(buf).topt, std::nullopt);
  buf.replace(100, 5, "\x01topt");
  EXPECT_EQ(find_kludges(buf).topt, std::nullopt);
  buf.replace(80, 5, "\x01TOPT");  // inside the subject field
  EXPECT_EQ(find_kludges(buf).topt, 80u);
  std::string cut(kMessageReadSize - 3, ' ');
  cut += "\x01TO";  // the line runs past byte 1024
  EXPECT_EQ(find_kludges(cut).topt, std::nullopt);
}

}  // namespace
}  // namespace novra
