// Names found whatever their case, on paths of one part and of several.
#include "dos/path_resolver.h"

#include <gtest/gtest.h>

#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"

namespace novra {
namespace {

TEST(ResolveIgnoringCase, EachPartByItsExactSpellingElseTheFirstThatMatches) {
  MemoryFileSystem fs;
  fs.add_file("Mail/NetMail/17.msg", "x");
  fs.add_file("Mail/netmail/17.MSG", "x");  // a second spelling of the folder, made later
  fs.add_file("mail/x", "x");               // the exact spelling of the first part
  fs.add_file("Out/1.MSG", "x");
  const struct {
    std::string path;
    std::string resolved;
    SysErr err;
  } cases[] = {
      {"Mail/NetMail/17.msg", "Mail/NetMail/17.msg", SysErr::kNone},  // exact: no listing read
      {"MAIL/NETMAIL/17.MSG", "Mail/NetMail/17.msg", SysErr::kNone},
      {"mail/x", "mail/x", SysErr::kNone},
      {"MAIL/X", "MAIL/X", SysErr::kNoEntry},  // "Mail" is listed first, and holds no X
      {"out/1.msg", "Out/1.MSG", SysErr::kNone},
      {"OUT/", "Out/", SysErr::kNone},
      {"./out/../OUT/1.msg", "./Out/../Out/1.MSG", SysErr::kNone},
      {"out/2.msg", "out/2.msg", SysErr::kNoEntry},    // the last part is missing: the path as given
      {"in/1.msg", "in/1.msg", SysErr::kNotFolder},    // a folder on the way is missing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const ResolvedPath r = resolve_ignoring_case(fs, c.path);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.path, c.resolved);
  }
  EXPECT_EQ(fs.open_folders(), 0);
}

TEST(ResolveIgnoringCase, AFolderThatFailsWhileListedIsADeviceError) {
  MemoryFileSystem fs;
  fs.add_file("Mail/17.MSG", "x");
  FaultyFileSystem faulty(fs);
  faulty.add(first_fails(FsCall::kReadFolder, SysErr::kIo));
  EXPECT_EQ(resolve_ignoring_case(faulty, "MAIL/17.MSG").err, SysErr::kIo);
  EXPECT_EQ(faulty.open_folders(), 0);
}

}  // namespace
}  // namespace novra
