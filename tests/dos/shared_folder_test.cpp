// The seam's calls for folders other programs share, on the real file system of the platform
// the tests run on: nothing ever replaces a name, a second name is the same file, a cut and a
// write act on the open file, a name's own status does not follow a link, and a process id
// tells whether it runs.
#include <gtest/gtest.h>

#include "support/native_platform.h"
#include "support/temp_dir.h"

namespace novra {
namespace {

class SharedFolderTest : public ::testing::Test {
 protected:
  FileStatus status_of(const std::string& name) {
    const Result<int> h = files->open_in(-1, "", name, OpenMode::kRead);
    EXPECT_TRUE(h.ok()) << name;
    const Result<FileStatus> st = files->stat_open(*h);
    EXPECT_EQ(files->close(*h), SysErr::kNone);
    return *st;
  }

  TempDir dir;
  std::unique_ptr<FileSystem> files = native_file_system(dir.path());
};

TEST_F(SharedFolderTest, AnExclusiveCreateNeverOpensWhatIsThere) {
  dir.write("taken", "old");
  EXPECT_EQ(files->create_new("taken").err(), SysErr::kExists);
  EXPECT_EQ(dir.read("taken"), "old");
  const Result<int> made = files->create_new("new");
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(files->write_at(*made, 0, "abc", 3).err(), SysErr::kNone);
  EXPECT_EQ(files->close(*made), SysErr::kNone);
  EXPECT_EQ(dir.read("new"), "abc");
}

TEST_F(SharedFolderTest, LinksAndRenamesNeverReplaceAName) {
  dir.write("a", "A");
  dir.write("b", "B");
  EXPECT_EQ(files->link("a", "b"), SysErr::kExists);
  EXPECT_EQ(files->rename_new("a", "b"), SysErr::kExists);
  EXPECT_EQ(dir.read("a"), "A");
  EXPECT_EQ(dir.read("b"), "B");
  EXPECT_EQ(files->rename_new("missing", "c"), SysErr::kNoEntry);

  ASSERT_EQ(files->link("a", "second"), SysErr::kNone);
  const FileStatus one = status_of("a");
  const FileStatus two = status_of("second");
  EXPECT_EQ(one.identity, two.identity);
  EXPECT_EQ(one.device, two.device);
  EXPECT_NE(status_of("b").identity, one.identity);

  ASSERT_EQ(files->rename_new("a", "moved"), SysErr::kNone);
  EXPECT_EQ(dir.read("moved"), "A");
  EXPECT_EQ(files->remove("second"), SysErr::kNone);
  EXPECT_EQ(files->remove("second"), SysErr::kNoEntry);
  EXPECT_EQ(dir.files(), (std::map<std::string, std::string>{{"b", "B"}, {"moved", "A"}}));
}

TEST_F(SharedFolderTest, ACutAndAWriteActOnTheOpenFile) {
  dir.write("f", "0123456789");
  const Result<int> h = files->open_in(-1, "", "f", OpenMode::kReadWrite);
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(files->truncate(*h, 4), SysErr::kNone);
  EXPECT_EQ(files->write_at(*h, 0, "a", 1).err(), SysErr::kNone);
  const Result<FileStatus> st = files->stat_open(*h);
  EXPECT_EQ(files->close(*h), SysErr::kNone);
  EXPECT_EQ(dir.read("f"), "a123");
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(st->size, 4);
  EXPECT_GT(st->modified, 1700000000);  // a time of this century, in seconds since 1970
  const Result<FileStatus> entry = files->stat_entry("f");
  ASSERT_TRUE(entry.ok());
  EXPECT_EQ(entry->identity, st->identity);
  EXPECT_EQ(entry->kind, EntryKind::kRegular);
  EXPECT_EQ(files->stat_entry("missing").err(), SysErr::kNoEntry);
}

TEST(Processes, ThisOneRunsAndANumberNoneHasDoesNot) {
  const std::unique_ptr<Processes> processes = native_processes();
  EXPECT_TRUE(processes->alive(processes->own_id()));
  EXPECT_FALSE(processes->alive(0x7FFFFFF0));
}

}  // namespace
}  // namespace novra
