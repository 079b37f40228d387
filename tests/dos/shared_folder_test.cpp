// The seam's calls for folders other programs share, on the real file system of the platform
// the tests run on: nothing ever replaces a name, a second name is the same file, a cut and a
// write act on the open file, a name's own status does not follow a link, a folder is opened
// only as itself and its handle goes on naming it, and a process id tells whether it runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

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

  // The temporary folder itself, as a folder handle.
  int here() {
    if (here_ == kNoFolder) {
      const Result<int> opened = files->open_folder_in(kNoFolder, ".");
      EXPECT_TRUE(opened.ok());
      here_ = opened.ok() ? *opened : kNoFolder;
    }
    return here_;
  }
  void TearDown() override {
    if (here_ != kNoFolder) files->close_folder(here_);
  }

  TempDir dir;
  std::unique_ptr<FileSystem> files = native_file_system(dir.path());
  int here_ = kNoFolder;
};

TEST_F(SharedFolderTest, AnExclusiveCreateNeverOpensWhatIsThere) {
  dir.write("taken", "old");
  EXPECT_EQ(files->create_new_in(here(), "taken").err(), SysErr::kExists);
  EXPECT_EQ(dir.read("taken"), "old");
  const Result<int> made = files->create_new_in(here(), "new");
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(files->write_at(*made, 0, "abc", 3).err(), SysErr::kNone);
  EXPECT_EQ(files->close(*made), SysErr::kNone);
  EXPECT_EQ(dir.read("new"), "abc");
}

TEST_F(SharedFolderTest, LinksAndRenamesNeverReplaceAName) {
  dir.write("a", "A");
  dir.write("b", "B");
  EXPECT_EQ(files->link_in(here(), "a", "b"), SysErr::kExists);
  EXPECT_EQ(files->rename_new_in(here(), "a", "b"), SysErr::kExists);
  EXPECT_EQ(dir.read("a"), "A");
  EXPECT_EQ(dir.read("b"), "B");
  EXPECT_EQ(files->rename_new_in(here(), "missing", "c"), SysErr::kNoEntry);

  ASSERT_EQ(files->link_in(here(), "a", "second"), SysErr::kNone);
  const FileStatus one = status_of("a");
  const FileStatus two = status_of("second");
  EXPECT_EQ(one.identity, two.identity);
  EXPECT_EQ(one.device, two.device);
  EXPECT_NE(status_of("b").identity, one.identity);

  ASSERT_EQ(files->rename_new_in(here(), "a", "moved"), SysErr::kNone);
  EXPECT_EQ(dir.read("moved"), "A");
  EXPECT_EQ(files->remove_in(here(), "second"), SysErr::kNone);
  EXPECT_EQ(files->remove_in(here(), "second"), SysErr::kNoEntry);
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
  const Result<FileStatus> entry = files->stat_in(here(), "f");
  ASSERT_TRUE(entry.ok());
  EXPECT_EQ(entry->identity, st->identity);
  EXPECT_EQ(entry->kind, EntryKind::kRegular);
  EXPECT_EQ(files->stat_in(here(), "missing").err(), SysErr::kNoEntry);
}

// A folder opens only as itself: a link in its place or a file is refused, whatever the link
// names; a name's own status tells the link apart where a listing does not.
TEST_F(SharedFolderTest, AFolderOpensOnlyAsItself) {
  dir.make_folder("folder");
  dir.write("folder/f", "F");
  dir.write("file", "x");
  const Result<int> folder = files->open_folder_in(here(), "folder");
  ASSERT_TRUE(folder.ok());
  const Result<FileStatus> inside = files->stat_in(*folder, "f");
  ASSERT_TRUE(inside.ok());
  EXPECT_EQ(inside->kind, EntryKind::kRegular);
  files->close_folder(*folder);
  EXPECT_EQ(files->open_folder_in(here(), "file").err(), SysErr::kNotFolder);
  EXPECT_EQ(files->open_folder_in(here(), "missing").err(), SysErr::kNoEntry);
  std::error_code made;
  std::filesystem::create_directory_symlink(dir.at("folder"), dir.at("link"), made);
  if (made) GTEST_SKIP() << "no symbolic links here: " << made.message();
  EXPECT_EQ(files->open_folder_in(here(), "link").err(), SysErr::kLinkLoop);
  EXPECT_EQ(files->open_folder_in(kNoFolder, "link").err(), SysErr::kLinkLoop);
  const Result<FileStatus> link = files->stat_in(here(), "link");
  ASSERT_TRUE(link.ok());
  EXPECT_EQ(link->kind, EntryKind::kLink);
}

// A folder renamed and a link to another folder put in its name while it is open: every name
// made, renamed or removed through its handle is in the folder that was opened. (Where the
// system keeps an open folder from being renamed, the folder simply stays where it is.)
TEST_F(SharedFolderTest, AFolderHandleGoesOnNamingTheFolderItOpened) {
  dir.make_folder("points");
  dir.make_folder("other");
  dir.write("points/a", "A");
  dir.write("other/a", "other's");
  const Result<int> folder = files->open_folder_in(here(), "points");
  ASSERT_TRUE(folder.ok());
  std::error_code renamed;
  std::filesystem::rename(dir.at("points"), dir.at("moved"), renamed);
  const std::string opened = renamed ? "points/" : "moved/";
  if (!renamed) {
    std::error_code linked;
    std::filesystem::create_directory_symlink(dir.at("other"), dir.at("points"), linked);
  }
  ASSERT_EQ(files->rename_new_in(*folder, "a", "b"), SysErr::kNone);
  const Result<int> made = files->create_new_in(*folder, "c");
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(files->close(*made), SysErr::kNone);
  EXPECT_EQ(files->link_in(*folder, "b", "d"), SysErr::kNone);
  EXPECT_EQ(files->remove_in(*folder, "b"), SysErr::kNone);
  files->close_folder(*folder);
  EXPECT_EQ(dir.files(), (std::map<std::string, std::string>{
                             {opened + "c", ""}, {opened + "d", "A"}, {"other/a", "other's"}}));
}

TEST(Processes, ThisOneRunsAndANumberNoneHasDoesNot) {
  const std::unique_ptr<Processes> processes = native_processes();
  EXPECT_TRUE(processes->alive(processes->own_id()));
  EXPECT_FALSE(processes->alive(0x7FFFFFF0));
}

}  // namespace
}  // namespace novra
