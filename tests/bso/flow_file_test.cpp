// Flow files: lines and prefixes, and a merge that adds nothing twice and keeps the target's
// line ends.
#include "bso/flow_file.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

TEST(FlowFile, LinesPrefixesAndLineEnds) {
  // The blank line in the middle is dropped, which leaves seven lines, and the last one has no
  // line end.
  const FlowFile file = parse_flow_file("^/out/a.pkt\r\n#/out/b.tic\r\n\r\n/files/c.zip\r\n~/x\r\n!/y\r\n@/z\r\n-/w");
  // Fatal, because the loop below uses the same index for the seven expected entries.
  ASSERT_EQ(file.lines.size(), 7u);
  EXPECT_TRUE(file.crlf);
  EXPECT_FALSE(file.ends_with_line_end);
  const struct {
    std::optional<char> prefix;
    const char* path;
  } expected[] = {{'^', "/out/a.pkt"}, {'#', "/out/b.tic"}, {std::nullopt, "/files/c.zip"}, {'~', "/x"},
                  {'!', "/y"},         {'@', "/z"},         {'-', "/w"}};
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(file.lines[i].prefix, expected[i].prefix);
    EXPECT_EQ(file.lines[i].path, expected[i].path);
  }
  // The text keeps the prefix but not the line end; only the path is stripped of both.
  EXPECT_EQ(file.lines[0].text, "^/out/a.pkt");

  const FlowFile lf = parse_flow_file("/a\n/b\r\n");
  EXPECT_FALSE(lf.crlf);  // the first line end decides
  EXPECT_EQ(lf.lines[1].text, "/b");
  EXPECT_TRUE(lf.ends_with_line_end);

  // An empty file counts as ending with a line end, so a merge into it puts no separator first.
  const FlowFile poll = parse_flow_file("");
  EXPECT_TRUE(poll.lines.empty());
  EXPECT_TRUE(poll.ends_with_line_end);
}

TEST(FlowFile, MergeTable) {
  // The appended text is exactly what goes after the target's last byte. If the target's last line
  // is unfinished and something is added, it starts with a line end: "/a" with "/b\n" gives
  // "\n/b\n". A target ending in CR needs only the LF to complete that line, so "/a\r\n/b\r" with
  // "/c\n" gives "\n/c\r\n". CRs at the end of a line are ignored when lines are compared, but the
  // prefix counts.
  const struct {
    const char* what;
    const char* target;
    const char* source;
    const char* appended;
    std::size_t added;
  } cases[] = {
      {"new lines appended", "/a\n", "/b\n/c\n", "/b\n/c\n", 2},
      {"exact duplicates left out", "/a\n^/b\n", "/a\n^/b\n/c\n", "/c\n", 1},
      {"a prefix makes another line", "/a\n", "^/a\n", "^/a\n", 1},
      {"duplicates within the source once", "", "/a\n/a\n", "/a\n", 1},
      {"the target's CR LF kept", "/a\r\n", "/b\n/c\n", "/b\r\n/c\r\n", 2},
      {"the target's LF kept", "/a\n", "/b\r\n", "/b\n", 1},
      {"CR LF and LF lines are the same line", "/a\r\n", "/a\n", "", 0},
      {"a target without a final line end", "/a", "/b\n", "\n/b\n", 1},
      {"a one-line target without line end takes the source's style", "/a", "/b\r\n", "\r\n/b\r\n", 1},
      {"an empty target takes the source's style", "", "/b\r\n", "/b\r\n", 1},
      {"a source without a final line end", "/a\n", "/b", "/b\n", 1},
      {"a CR ending the source's last line", "/a\n", "/b\r", "/b\n", 1},
      {"CRs before a LF", "/a\n", "/b\r\r\n/a\r\r\n", "/b\n", 1},
      {"a CR ending the target's last line", "/b\r", "/b\n/c\n", "\n/c\n", 1},
      {"a CR ending a CR LF target's last line", "/a\r\n/b\r", "/c\n", "\n/c\r\n", 1},
      {"a poll request adds nothing", "/a\n", "", "", 0},
      {"two poll requests", "", "", "", 0},
      {"blank lines are no lines", "/a\n", "\n\r\n", "", 0},
      {"nothing new, no line end added", "/a", "/a\n", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FlowMerge merge = plan_flow_merge(c.target, c.source);
    EXPECT_EQ(merge.appended, c.appended);
    EXPECT_EQ(merge.lines_added, c.added);
  }
}

}  // namespace
}  // namespace novra
