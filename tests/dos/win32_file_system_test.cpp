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

// Each test gets its own folder. The helpers and the tests share the one file system built on that
// folder, so a relative name means the same file to both of them.
class Win32FilesTest : public ::testing::Test {
 protected:
  // Opens and closes again, so no handle stays behind to hold the file. On success err() is what
  // the caller compares with kNone. The number has to be above 2, clear of the standard streams 0
  // to 2.
  SysErr open_error(const std::string& path, OpenMode mode = OpenMode::kReadWrite) {
    const Result<int> r = files.open(path, mode);
    if (r.ok()) {
      EXPECT_GT(*r, 2);
      EXPECT_EQ(files.close(*r), SysErr::kNone);
    }
    return r.err();
  }

  // SetFileAttributesW replaces the whole set of attributes and adds nothing to the old one. The
  // ASSERT ends this helper alone: the test that called it runs on, though marked as failed.
  void set_attributes(const std::string& relative, DWORD attributes) {
    ASSERT_TRUE(SetFileAttributesW(wide_of(dir.at(relative)).c_str(), attributes));
  }

  // Declared before files because members are initialised in this order and files takes
  // dir.path(). Destruction runs the other way, so the folder outlives the file system that works
  // in it.
  TempDir dir;
  Win32FileSystem files{dir.path()};
};

TEST_F(Win32FilesTest, OpenErrors) {
  dir.write("net/1.MSG", "x");
  dir.make_folder("net/2.MSG");
  EXPECT_EQ(open_error("net/1.MSG"), SysErr::kNone);
  EXPECT_EQ(open_error("net/9.MSG"), SysErr::kNoEntry);
  // Windows has separate error codes for a missing file and a missing folder on the way to it;
  // both have to arrive as kNoEntry.
  EXPECT_EQ(open_error("nowhere/1.MSG"), SysErr::kNoEntry);
  EXPECT_EQ(open_error("net/2.MSG"), SysErr::kIsFolder);
}

TEST_F(Win32FilesTest, TheSearchLeavesOutHiddenSystemFilesAndFolders) {
  // Lower case on disk, yet the upper-case pattern has to find it and the result is keyed 1.MSG.
  // Opening goes through real_name, the spelling on disk.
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
  // Stops at a failed step as well as at the end of the search. A failure shows up as entries
  // missing from the map compared below.
  for (auto step = search.next(); step.ok() && *step; step = search.next()) {
    found[(*step)->name] =
        MessageFile::open(files, search.folder(), search.folder_path(), (*step)->real_name).outcome;
  }
  // The read-only file is found by the search and turned down when it is opened, while the hidden
  // file, the system file and the folder do not reach the open at all.
  EXPECT_EQ(found, (std::map<std::string, MessageOpen::Outcome>{
                       {"1.MSG", MessageOpen::Outcome::kOpened},
                       {"2.MSG", MessageOpen::Outcome::kReadOnly}}));
  // DeleteFile refuses a read-only file, so the attribute is taken off again before the temporary
  // folder is cleaned up.
  set_attributes("net/2.MSG", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32FilesTest, ShortReadAndHeaderWriteThroughRealHandles) {
  dir.write("1.MSG", std::string(100, 'a'));
  FolderSearch search(files, "*.MSG");
  const Result<std::optional<FoundEntry>> step = search.next();
  ASSERT_TRUE(step.ok() && *step);
  MessageOpen opened =
      MessageFile::open(files, search.folder(), search.folder_path(), (*step)->real_name);
  ASSERT_TRUE(opened.file);
  std::string bytes;
  // Asks for 1024 bytes of a 100-byte file: a short read is a success that reports the 100 bytes
  // it got.
  const Result<std::size_t> read = opened.file->read_start(1024, bytes);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, 100u);
  // Two bytes are overwritten at offset 2 and the length stays 100: 2 bytes kept, 2 written, 96
  // kept.
  const Result<std::size_t> written = opened.file->write_at(2, "ZZ");
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(*written, 2u);
  EXPECT_TRUE(opened.file->still_named());
  EXPECT_EQ(opened.file->close(), SysErr::kNone);
  EXPECT_EQ(dir.read("1.MSG"), "aaZZ" + std::string(96, 'a'));
}

// A file this process makes is its own: its owner is the one the process gives its files.
TEST_F(Win32FilesTest, AFileMadeHereIsOwnedBySelf) {
  dir.make_folder("outb");
  const Result<int> made = files.create_new_in(kNoFolder, "outb/00fa0002.bsy");
  ASSERT_TRUE(made.ok());
  const Result<FileStatus> st = files.stat_open(*made);
  ASSERT_TRUE(st.ok());
  EXPECT_TRUE(st->owned_by_self);
  EXPECT_FALSE(st->others_may_write);
  EXPECT_EQ(files.close(*made), SysErr::kNone);
}

TEST_F(Win32FilesTest, WriteOnAReadOnlyHandleFails) {
  dir.write("1.MSG", "abc");
  const Result<int> r = files.open("1.MSG", OpenMode::kRead);
  ASSERT_TRUE(r.ok());
  // Only the failure is pinned here, not which error it gives.
  EXPECT_FALSE(files.write_at(*r, 0, "x", 1).ok());
  EXPECT_EQ(files.close(*r), SysErr::kNone);
}

// A log's open: made when missing, written only at its end, wherever another handle's writes
// left that end; a folder is refused as such.
TEST_F(Win32FilesTest, AnOpenForAppendingMakesTheFileAndWritesAtItsEnd) {
  const Result<int> made = files.open_for_append("novra.log");
  ASSERT_TRUE(made.ok());
  ASSERT_TRUE(files.append_to(*made, "one\n", 4).ok());
  const Result<int> other = files.open_for_append("novra.log");
  ASSERT_TRUE(other.ok());
  ASSERT_TRUE(files.append_to(*other, "two\n", 4).ok());
  ASSERT_TRUE(files.append_to(*made, "three\n", 6).ok());
  const Result<FileStatus> st = files.stat_open(*made);
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(st->kind, EntryKind::kRegular);
  EXPECT_EQ(files.close(*made), SysErr::kNone);
  EXPECT_EQ(files.close(*other), SysErr::kNone);
  EXPECT_EQ(dir.read("novra.log"), "one\ntwo\nthree\n");
  dir.make_folder("folder.log");
  EXPECT_EQ(files.open_for_append("folder.log").err(), SysErr::kIsFolder);
}

TEST_F(Win32FilesTest, ALockIsExclusiveUntilItsHandleCloses) {
  // Nothing wrote ftn.lock beforehand, so try_lock has to create the file itself.
  const Result<int> first = files.try_lock("ftn.lock");
  ASSERT_TRUE(first.ok());
  Win32FileSystem other(dir.path());
  EXPECT_EQ(other.try_lock("ftn.lock").err(), SysErr::kLocked);
  // There is no unlock call for this kind of lock: closing the handle gives it up, and the other
  // file system can take it at once.
  EXPECT_EQ(files.close(*first), SysErr::kNone);
  const Result<int> again = other.try_lock("ftn.lock");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(other.close(*again), SysErr::kNone);
}

// LockFileEx locks ranges per handle: a second handle stands for a second program here. The
// byte locked is byte 0 only: the bytes after it stay readable to everyone. (Windows also
// refuses others a read of the locked byte itself; wine does not, so that is not asserted.)
TEST_F(Win32FilesTest, TheFirstByteLockIsExclusiveAndCoversByteZeroOnly) {
  // Sixteen bytes, so that the read at offset 8 lies inside the file and well past the locked
  // byte.
  dir.write("netmail.jhr", std::string(16, 'J'));
  const Result<int> mine = files.open("netmail.jhr", OpenMode::kReadWrite);
  const Result<int> theirs = files.open("netmail.jhr", OpenMode::kReadWrite);
  ASSERT_TRUE(mine.ok() && theirs.ok());
  EXPECT_EQ(files.try_lock_first_byte(*mine), SysErr::kNone);
  EXPECT_EQ(files.try_lock_first_byte(*theirs), SysErr::kLocked);
  char byte = 0;
  const Result<std::size_t> after = files.read_at(*theirs, 8, &byte, 1);
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(*after, 1u);
  EXPECT_EQ(files.unlock_first_byte(*mine), SysErr::kNone);
  // Both handles are still open, so the unlock alone freed the byte, and the refused attempt left
  // the second handle fit to try again.
  EXPECT_EQ(files.try_lock_first_byte(*theirs), SysErr::kNone);
  EXPECT_EQ(files.unlock_first_byte(*theirs), SysErr::kNone);
  EXPECT_EQ(files.close(*mine), SysErr::kNone);
  EXPECT_EQ(files.close(*theirs), SysErr::kNone);
}

TEST(Win32Text, Utf16AndBytesMeetInOnePlace) {
  EXPECT_EQ(bytes_of(L"17.msg"), "17.msg");
  // One UTF-16 unit, 00E9, becomes the two UTF-8 bytes C3 A9, and the next line takes the same
  // text back.
  EXPECT_EQ(bytes_of(L"\u00e9t\u00e9"), "\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(wide_of("\xc3\xa9t\xc3\xa9"), L"\u00e9t\u00e9");
  EXPECT_EQ(wide_of("\xe9"), L"\u00e9");  // no UTF-8: one byte, one character
  EXPECT_EQ(bytes_of(wide_of("netmail\\17.MSG")), "netmail\\17.MSG");
}

}  // namespace
}  // namespace novra
