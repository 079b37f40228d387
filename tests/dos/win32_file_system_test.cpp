// The Win32 seam on a real folder: the cases of the POSIX seam's test, with the Windows
// attributes that stand for the DOS ones (read-only, hidden, system).
#include "platform/win32_platform.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "dos/folder_search.h"
#include "dos/message_file.h"
#include "support/temp_dir.h"

namespace novra {
namespace {

class Win32FilesTest : public ::testing::Test {
 protected:
  SysErr open_error(const std::string& path, OpenMode mode = OpenMode::kReadWrite) {
    const OpenResult r = files.open(path, mode);
    if (r.err == SysErr::kNone) {
      EXPECT_GT(r.handle, 2);
      EXPECT_EQ(files.close(r.handle), SysErr::kNone);
    }
    return r.err;
  }

  void set_attributes(const std::string& relative, DWORD attributes) {
    ASSERT_TRUE(SetFileAttributesW(wide_of(dir.at(relative)).c_str(), attributes));
  }

  TempDir dir;
  Win32FileSystem files{dir.path()};
};

TEST_F(Win32FilesTest, OpenErrors) {
  dir.write("net/1.MSG", "x");
  dir.make_folder("net/2.MSG");
  EXPECT_EQ(open_error("net/1.MSG"), SysErr::kNone);
  EXPECT_EQ(open_error("net/9.MSG"), SysErr::kNoEntry);
  EXPECT_EQ(open_error("nowhere/1.MSG"), SysErr::kNoEntry);
  EXPECT_EQ(open_error("net/2.MSG"), SysErr::kIsFolder);
}

TEST_F(Win32FilesTest, TheSearchLeavesOutHiddenSystemFilesAndFolders) {
  dir.write("net/1.msg", "x");
  dir.write("net/2.MSG", "x");
  dir.write("net/3.MSG", "x");
  dir.write("net/4.MSG", "x");
  dir.make_folder("net/5.MSG");
  set_attributes("net/2.MSG", FILE_ATTRIBUTE_READONLY);
  set_attributes("net/3.MSG", FILE_ATTRIBUTE_HIDDEN);
  set_attributes("net/4.MSG", FILE_ATTRIBUTE_SYSTEM);
  std::map<std::string, MessageOpen::Outcome> found;
  FolderSearch search(files, "NET\\*.MSG");
  for (SearchStep step = search.next(); step.entry; step = search.next()) {
    found[step.entry->name] = MessageFile::open(files, search, *step.entry).outcome;
  }
  EXPECT_EQ(found, (std::map<std::string, MessageOpen::Outcome>{
                       {"1.MSG", MessageOpen::Outcome::kOpened},
                       {"2.MSG", MessageOpen::Outcome::kReadOnly}}));
  set_attributes("net/2.MSG", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32FilesTest, ShortReadAndHeaderWriteThroughRealHandles) {
  dir.write("1.MSG", std::string(100, 'a'));
  FolderSearch search(files, "*.MSG");
  const SearchStep step = search.next();
  ASSERT_TRUE(step.entry);
  MessageOpen opened = MessageFile::open(files, search, *step.entry);
  ASSERT_TRUE(opened.file);
  const HeaderRead read = opened.file->read_start(1024);
  EXPECT_EQ(read.count, 100u);
  EXPECT_EQ(read.err, SysErr::kNone);
  EXPECT_TRUE(opened.file->write_at(2, "ZZ").complete);
  EXPECT_TRUE(opened.file->still_named());
  EXPECT_EQ(opened.file->close(), SysErr::kNone);
  EXPECT_EQ(dir.read("1.MSG"), "aaZZ" + std::string(96, 'a'));
}

TEST_F(Win32FilesTest, WriteOnAReadOnlyHandleFails) {
  dir.write("1.MSG", "abc");
  const OpenResult r = files.open("1.MSG", OpenMode::kRead);
  ASSERT_EQ(r.err, SysErr::kNone);
  EXPECT_NE(files.write(r.handle, "x", 1).err, SysErr::kNone);
  EXPECT_EQ(files.close(r.handle), SysErr::kNone);
}

TEST_F(Win32FilesTest, ALockIsExclusiveUntilItsHandleCloses) {
  const OpenResult first = files.try_lock("ftn.lock");
  ASSERT_EQ(first.err, SysErr::kNone);
  Win32FileSystem other(dir.path());
  EXPECT_EQ(other.try_lock("ftn.lock").err, SysErr::kLocked);
  EXPECT_EQ(files.close(first.handle), SysErr::kNone);
  const OpenResult again = other.try_lock("ftn.lock");
  EXPECT_EQ(again.err, SysErr::kNone);
  EXPECT_EQ(other.close(again.handle), SysErr::kNone);
}

TEST(Win32Text, Utf16AndBytesMeetInOnePlace) {
  EXPECT_EQ(bytes_of(L"17.msg"), "17.msg");
  EXPECT_EQ(bytes_of(L"\u00e9t\u00e9"), "\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(wide_of("\xc3\xa9t\xc3\xa9"), L"\u00e9t\u00e9");
  EXPECT_EQ(wide_of("\xe9"), L"\u00e9");  // no UTF-8: one byte, one character
  EXPECT_EQ(bytes_of(wide_of("netmail\\17.MSG")), "netmail\\17.MSG");
}

}  // namespace
}  // namespace novra
