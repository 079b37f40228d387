// Message files over the in-memory file system: opening what the search found, reading the first
// bytes, writing the header in place, closing.
#include "dos/message_file.h"

#include <gtest/gtest.h>

#include "dos/dos_errors.h"
#include "dos/folder_search.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"

namespace novra {
namespace {

// Opens the first file the search of `pattern` finds.
struct Opened {
  // Takes one step of the search only. If it fails or finds nothing, entry and result keep their
  // empty defaults, so a test asserts on them before it uses the file.
  Opened(FileSystem& fs, const std::string& pattern) : search(fs, pattern) {
    Result<std::optional<FoundEntry>> step = search.next();
    if (step.ok()) entry = std::move(*step);
    if (entry) result = MessageFile::open(fs, search.folder(), search.folder_path(), entry->real_name);
  }
  // Kept as a member so that the search whose folder the file was opened in lives as long as the
  // file.
  FolderSearch search;
  std::optional<FoundEntry> entry;
  // Holds the open file while the struct lives; a test that counts open handles has to reset or
  // close it first.
  MessageOpen result;
};

TEST(MessageFile, AReadOfAShortFileGivesItsCountAndBlanksAfterIt) {
  MemoryFileSystem fs;
  fs.add_file("N/7.MSG", std::string(500, 'm'));
  Opened o(fs, "N\\*.MSG");
  ASSERT_TRUE(o.result.file);
  // Old contents longer than nothing show that the read replaces the buffer rather than appending
  // to it.
  std::string bytes = "what an earlier read left";
  const Result<std::size_t> read = o.result.file->read_start(1024, bytes);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, 500u);
  // The buffer always has the size asked for: 500 bytes read and 524 blanks make 1,024. Only the
  // count tells where the file ended.
  EXPECT_EQ(bytes, std::string(500, 'm') + std::string(524, ' '));
  o.result.file.reset();
  EXPECT_EQ(fs.open_handles(), 0);
}

TEST(MessageFile, OpeningAFoundNameNeedsNoSecondLookOfTheFolder) {
  MemoryFileSystem fs;
  fs.add_file("n/17.msg", std::string(200, 'a'));
  // No fault is added; the wrapper only counts the calls.
  FaultyFileSystem counted(fs);
  FolderSearch search(counted, "N\\*.MSG");
  const Result<std::optional<FoundEntry>> step = search.next();
  ASSERT_TRUE(step.ok() && *step);
  const auto looks = [&] {
    return std::vector<int>{counted.calls(FsCall::kOpenFolder), counted.calls(FsCall::kReadFolder)};
  };
  // Taken after the search's step, so the search's own calls are in it and any difference later
  // comes from the open.
  const std::vector<int> before = looks();
  MessageOpen opened =
      MessageFile::open(counted, search.folder(), search.folder_path(), (*step)->real_name);
  ASSERT_TRUE(opened.file);
  EXPECT_EQ(looks(), before);  // the file is opened by the name the search read
  // The spelling on disk, although the pattern is upper case: real_name is what has to be passed
  // to open, not the upper-cased name.
  EXPECT_EQ(fs.opened_for_writing(), (std::set<std::string>{"n/17.msg"}));
}

TEST(MessageFile, TheHeaderWriteKeepsALongerFile) {
  MemoryFileSystem fs;
  fs.add_file("1.MSG", std::string(1000, 'a'));
  Opened o(fs, "*.MSG");
  ASSERT_TRUE(o.result.file);
  std::string bytes;
  (void)o.result.file->read_start(1024, bytes);
  const Result<std::size_t> written = o.result.file->write_at(0, std::string(190, 'b'));
  EXPECT_EQ(written.err(), SysErr::kNone);
  EXPECT_EQ(*written, 190u);
  // 190 bytes are replaced and the other 810 stay: the write does not truncate a file longer than
  // the header.
  EXPECT_EQ(fs.file("1.MSG"), std::string(190, 'b') + std::string(810, 'a'));
}

TEST(MessageFile, OrdinaryAndCriticalErrors) {
  MemoryFileSystem fs;
  fs.add_file("1.MSG", std::string(300, 'a'));
  const struct {
    const char* name;
    Fault fault;
    bool opened;  // as a file that may be read and written
    // In the three critical columns 0 stands for an ordinary error or none, so a row needs the
    // opened and written columns to tell failure from success.
    int16_t open_critical;
    int16_t read_critical;
    bool written;
    int16_t write_critical;
  } cases[] = {
      {"EMFILE on open", first_fails(FsCall::kOpen, SysErr::kTooManyOpen), false, 0, 0, false, 0},
      {"EIO on open", first_fails(FsCall::kOpen, SysErr::kIo), false, 57, 0, false, 0},
      {"EIO on read", first_fails(FsCall::kRead, SysErr::kIo), true, 0, 57, true, 0},
      {"EIO on write", first_fails(FsCall::kWrite, SysErr::kIo), true, 0, 0, false, 25},
      {"ENOSPC on write", first_fails(FsCall::kWrite, SysErr::kNoSpace), true, 0, 0, false, 0},
      {"EROFS on write", first_fails(FsCall::kWrite, SysErr::kReadOnlyFs), true, 0, 0, false, 70},
      // A write-protected medium: opened for reading as DOS does; the write is refused.
      {"EROFS on open", every_open_for_writing_fails(SysErr::kReadOnlyFs), true, 0, 0, false, 70},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new wrapper for each row, so that no fault or call count carries over from the row before.
    FaultyFileSystem faulty(fs);
    faulty.add(c.fault);
    Opened o(faulty, "*.MSG");
    // The faults hit opening, reading and writing, not the search, so the file is found in each
    // row.
    ASSERT_TRUE(o.entry);
    EXPECT_EQ(o.result.file.has_value(), c.opened);
    // The critical error a result's error is, 0 for none.
    const auto critical = [](SysErr err, DosCall call) {
      return critical_error(err, call).value_or(int16_t{0});
    };
    EXPECT_EQ(critical(o.result.err, DosCall::kOpen), c.open_critical);
    if (o.result.file) {
      std::string bytes;
      EXPECT_EQ(critical(o.result.file->read_start(1024, bytes).err(), DosCall::kRead),
                c.read_critical);
      // Tried even after a failed read: the "EIO on read" row expects the write to succeed.
      const Result<std::size_t> written = o.result.file->write_at(0, std::string(190, 'b'));
      // ok() comes first because a failed result has no count to read.
      EXPECT_EQ(written.ok() && *written == 190u, c.written);
      // The call matters as much as the error: the same kIo is 57 for a read and 25 for a write.
      EXPECT_EQ(critical(written.err(), DosCall::kWrite), c.write_critical);
      // Puts back the 300 bytes the write may have changed, so that the next row starts from the
      // same file.
      fs.add_file("1.MSG", std::string(300, 'a'));
    }
    o.result.file.reset();
    EXPECT_EQ(faulty.open_handles(), 0);
  }
}

TEST(MessageFile, WhatWasOpenedDecides) {
  using Outcome = MessageOpen::Outcome;
  MemoryFileSystem fs;
  fs.add_file("1.MSG", "x");
  fs.add_file("2.MSG", "x", /*owner_writable=*/false);
  fs.add_file("3.MSG", "x");
  const struct {
    const char* name;
    std::optional<Fault> fault;
    Outcome outcome;
    SysErr err;
  } cases[] = {
      {"1.MSG", std::nullopt, Outcome::kOpened, SysErr::kNone},
      // The read-only bit is the status's verdict: no system call refused anything.
      {"2.MSG", std::nullopt, Outcome::kReadOnly, SysErr::kNone},
      {"3.MSG", every_open_for_writing_fails(SysErr::kLocked), Outcome::kNotWritable,
       SysErr::kLocked},
      {"3.MSG", first_fails(FsCall::kOpen, SysErr::kAccessDenied), Outcome::kNotReadable,
       SysErr::kAccessDenied},
      {"3.MSG", first_fails(FsCall::kOpen, SysErr::kNoEntry), Outcome::kFailed, SysErr::kNoEntry},
      {"3.MSG", first_fails(FsCall::kOpen, SysErr::kLinkLoop), Outcome::kSymbolicLink,
       SysErr::kLinkLoop},
      {"3.MSG", first_fails(FsCall::kOpen, SysErr::kIsFolder), Outcome::kFolder, SysErr::kIsFolder},
  };
  for (const auto& c : cases) {
    // The outcome's number is added because several rows share the name 3.MSG.
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(static_cast<int>(c.outcome)));
    FaultyFileSystem faulty(fs);
    if (c.fault) {
      // Copied because the table is const; nth is then set to 0 whatever value the row's fault was
      // made with.
      Fault f = *c.fault;
      f.nth = 0;
      faulty.add(f);
    }
    // The pattern is a plain name without a wildcard, so the search finds just this row's file
    // among the three.
    Opened o(faulty, c.name);
    ASSERT_TRUE(o.entry);
    EXPECT_EQ(o.result.outcome, c.outcome);
    // A read-only file comes with its outcome too, open for reading: a JAM index is read so;
    // one that may be read but not written comes open for reading, to be decided.
    EXPECT_EQ(o.result.file.has_value(), c.outcome == Outcome::kOpened ||
                                             c.outcome == Outcome::kReadOnly ||
                                             c.outcome == Outcome::kNotWritable);
    // The error is kept even when a file comes with it: kNotWritable still carries kLocked, the
    // reason the writing open failed.
    EXPECT_EQ(o.result.err, c.err);
    o.result.file.reset();
    EXPECT_EQ(faulty.open_handles(), 0);
  }
}

TEST(MessageFile, ARenamedOverFileHasNoNameLeft) {
  MemoryFileSystem fs;
  fs.add_file("1.MSG", std::string(300, 'a'));
  Opened o(fs, "*.MSG");
  ASSERT_TRUE(o.result.file);
  EXPECT_TRUE(o.result.file->still_named());
  // Puts a new file under the name while the handle still refers to the old one.
  fs.replace("1.MSG", std::string(300, 'n'));
  EXPECT_FALSE(o.result.file->still_named());
  // The write succeeds, into the old file, so its result cannot show that the name has gone; only
  // still_named tells that.
  EXPECT_EQ(o.result.file->write_at(186, "\x02\x01").err(), SysErr::kNone);
  EXPECT_EQ(fs.file("1.MSG"), std::string(300, 'n'));  // the new file is untouched
}

TEST(MessageFile, CloseReportsItsError) {
  MemoryFileSystem fs;
  fs.add_file("1.MSG", "x");
  FaultyFileSystem faulty(fs);
  faulty.add(first_fails(FsCall::kClose, SysErr::kIo));
  Opened o(faulty, "*.MSG");
  ASSERT_TRUE(o.result.file);
  EXPECT_EQ(o.result.file->close(), SysErr::kIo);
  // The first close gives up the handle even though it fails, so a second one has nothing to do
  // and does not repeat the error.
  EXPECT_EQ(o.result.file->close(), SysErr::kNone);  // already closed
  EXPECT_EQ(fs.open_handles(), 0);
}

}  // namespace
}  // namespace novra
