// The POSIX seam on a real folder: errno as the program sees it, and the search and message files
// through real descriptors.
#include "platform/posix_platform.h"

#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <variant>
#include <thread>

#include "dos/folder_search.h"
#include "dos/message_file.h"
#include "platform/shared_file.h"
#include "support/faulty_file_system.h"
#include "support/shared_reads.h"
#include "support/temp_dir.h"

namespace novra {
namespace {

class PosixFilesTest : public ::testing::Test {
 protected:
  SysErr open_error(const std::string& path, OpenMode mode = OpenMode::kReadWrite) {
    const Result<int> r = posix.open(path, mode);
    if (r.ok()) {
      EXPECT_GT(*r, 2);
      EXPECT_EQ(posix.close(*r), SysErr::kNone);
    }
    return r.err();
  }

  TempDir dir;
  PosixFileSystem posix{dir.path()};
};

TEST_F(PosixFilesTest, OpenErrors) {
  dir.write("net/1.MSG", "x");
  dir.make_folder("net/2.MSG");
  std::filesystem::create_symlink("loop", dir.at("net/loop"));
  EXPECT_EQ(open_error("net/1.MSG"), SysErr::kNone);
  EXPECT_EQ(open_error("net/9.MSG"), SysErr::kNoEntry);
  EXPECT_EQ(open_error("nowhere/1.MSG"), SysErr::kNoEntry);
  EXPECT_EQ(open_error("net/" + std::string(300, 'x')), SysErr::kNameTooLong);
  EXPECT_EQ(open_error("net/loop"), SysErr::kLinkLoop);
  EXPECT_EQ(open_error("net/2.MSG"), SysErr::kIsFolder);
  EXPECT_EQ(open_error("net/1.MSG/x"), SysErr::kNotFolder);
}

TEST_F(PosixFilesTest, TooManyOpenFiles) {
  dir.write("1.MSG", "x");
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  std::vector<int> held;
  rlimit low = old;
  low.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  // One open before the descriptors run out: a sanitizer checks a virtual call's type the first
  // time through a pipe of its own, and keeps the answer.
  ASSERT_EQ(posix.open("missing.MSG", OpenMode::kReadWrite).err(), SysErr::kNoEntry);
  for (int fd = dup(0); fd >= 0; fd = dup(0)) held.push_back(fd);
  const Result<int> r = posix.open("1.MSG", OpenMode::kReadWrite);
  // Free descriptors before anything else runs: sanitizer runtimes need some of their own.
  for (int fd : held) close(fd);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
  EXPECT_EQ(r.err(), SysErr::kTooManyOpen);
}

// The search reads only the folder; opening judges what a name stands for, never following a
// link and never waiting on a pipe.
TEST_F(PosixFilesTest, OpeningJudgesWhatWasOpened) {
  using Outcome = MessageOpen::Outcome;
  dir.write("net/1.msg", "x");
  dir.write("net/target", "x");
  dir.write("net/2.MSG", "x");
  dir.set_owner_writable("net/2.MSG", false);
  std::filesystem::create_symlink("target", dir.at("net/3.MSG"));
  std::filesystem::create_symlink("nothing", dir.at("net/4.MSG"));
  ASSERT_EQ(mkfifo(dir.at("net/5.MSG").c_str(), 0644), 0);
  dir.make_folder("net/6.MSG");
  std::map<std::string, Outcome> found;
  FolderSearch search(posix, "NET\\*.MSG");
  for (auto step = search.next(); step.ok() && *step; step = search.next()) {
    found[(*step)->name] =
        MessageFile::open(posix, search.folder(), search.folder_path(), (*step)->real_name).outcome;
  }
  // As root the read-only file opens for writing too; its owner write bit is what counts.
  EXPECT_EQ(found, (std::map<std::string, Outcome>{{"1.MSG", Outcome::kOpened},
                                                   {"2.MSG", Outcome::kReadOnly},
                                                   {"3.MSG", Outcome::kSymbolicLink},
                                                   {"4.MSG", Outcome::kSymbolicLink},
                                                   {"5.MSG", Outcome::kNotRegular}}));
}

// What another user may put where a shared file is read (NOVRA.CFG, binkd's configuration, a
// .try file): a link to a file outside, a FIFO that would block, a folder, a file past the bound
// or growing past it. Only the name's last part is never followed: a folder link in a path the
// operator typed still leads to the file.
TEST_F(PosixFilesTest, ASharedReadTakesOnlyTheRegularFileTheNameIsWithinItsBound) {
  using Why = SharedRefusal::Why;
  dir.write("outside/secret", "root's own bytes");
  dir.write("in/plain.cfg", "NETMAIL\r\n");
  dir.write("in/big", std::string(100, 'b'));
  dir.make_folder("in/sub");
  std::filesystem::create_symlink("../outside/secret", dir.at("in/link"));
  std::filesystem::create_symlink("in", dir.at("via"));
  ASSERT_EQ(mkfifo(dir.at("in/fifo").c_str(), 0644), 0);
  const auto read = [&](int folder, const std::string& name, int64_t bound, ReadBound how) {
    return read_shared(posix, folder, folder == kNoFolder ? "" : dir.at("in") + "/", name, bound, how);
  };
  const Result<int> in = posix.open_folder_in(kNoFolder, "in");
  ASSERT_TRUE(in.ok());
  const SharedReadCase cases[] = {
      {"in/plain.cfg", kNoFolder, 1 << 20, ReadBound::kWhole, std::nullopt, "NETMAIL\r\n"},
      {"via/plain.cfg", kNoFolder, 1 << 20, ReadBound::kWhole, std::nullopt, "NETMAIL\r\n"},
      {"in/link", kNoFolder, 1 << 20, ReadBound::kWhole, Why::kLink, ""},
      {"via/link", kNoFolder, 1 << 20, ReadBound::kFirst, Why::kLink, ""},
      {"link", *in, 1 << 20, ReadBound::kWhole, Why::kLink, ""},
      {"in/fifo", kNoFolder, 1 << 20, ReadBound::kFirst, Why::kNotRegular, ""},
      {"fifo", *in, 1 << 20, ReadBound::kFirst, Why::kNotRegular, ""},
      {"in/sub", kNoFolder, 1 << 20, ReadBound::kFirst, Why::kFolder, ""},
      {"in/none", kNoFolder, 1 << 20, ReadBound::kFirst, Why::kMissing, ""},
      {"in/big", kNoFolder, 99, ReadBound::kWhole, Why::kTooLarge, ""},
      {"big", *in, 100, ReadBound::kWhole, std::nullopt, std::string(100, 'b')},
      {"in/big", kNoFolder, 10, ReadBound::kFirst, std::nullopt, std::string(10, 'b')},
  };
  ASSERT_NO_FATAL_FAILURE(expect_shared_reads(cases, read));
  posix.close_folder(*in);

  // A file that grows between its status and its read: the read stops at the size judged.
  FaultyFileSystem growing(posix);
  growing.add(file_changes_before(FsCall::kRead, 1, "in/big", [&](const std::string&) {
    std::ofstream(dir.at("in/big"), std::ios::app) << std::string(1000, 'g');
  }));
  const SharedRead grown = read_shared(growing, kNoFolder, "", "in/big", 100, ReadBound::kWhole);
  ASSERT_TRUE(std::holds_alternative<SharedBytes>(grown));
  EXPECT_EQ(std::get<SharedBytes>(grown).bytes, std::string(100, 'b'));
  EXPECT_EQ(growing.open_handles(), 0);
}

// A file this process makes is its own user's and no one else may write it, whatever the umask;
// a group or others write bit, or another owner, is said by the status of the open file.
TEST_F(PosixFilesTest, TheStatusSaysWhoseFileItIsAndWhetherOthersMayWriteIt) {
  dir.make_folder("outb");
  const Result<int> made = posix.create_new_in(kNoFolder, "outb/00fa0002.bsy");
  ASSERT_TRUE(made.ok());
  const mode_t before = umask(0);
  const Result<int> open_mask = posix.create_new_in(kNoFolder, "outb/00fa0003.bsy");
  umask(before);
  ASSERT_TRUE(open_mask.ok());
  for (const int handle : {*made, *open_mask}) {
    const Result<FileStatus> st = posix.stat_open(handle);
    ASSERT_TRUE(st.ok());
    EXPECT_TRUE(st->owned_by_self);
    EXPECT_FALSE(st->others_may_write);
  }
  for (const mode_t mode : {0664, 0646}) {
    ASSERT_EQ(fchmod(*made, mode), 0);
    EXPECT_TRUE(posix.stat_open(*made)->others_may_write) << mode;
  }
  if (geteuid() == 0) {
    ASSERT_EQ(fchown(*made, 65534, 65534), 0);
    EXPECT_FALSE(posix.stat_open(*made)->owned_by_self);
    EXPECT_FALSE(posix.stat_in(kNoFolder, "outb/00fa0002.bsy")->owned_by_self);
  }
  EXPECT_EQ(posix.close(*made), SysErr::kNone);
  EXPECT_EQ(posix.close(*open_mask), SysErr::kNone);
}

TEST_F(PosixFilesTest, ShortReadAndHeaderWriteThroughRealDescriptors) {
  dir.write("1.MSG", std::string(100, 'a'));
  FolderSearch search(posix, "*.MSG");
  const Result<std::optional<FoundEntry>> step = search.next();
  ASSERT_TRUE(step.ok() && *step);
  MessageOpen opened =
      MessageFile::open(posix, search.folder(), search.folder_path(), (*step)->real_name);
  ASSERT_TRUE(opened.file);
  std::string bytes;
  const Result<std::size_t> read = opened.file->read_start(1024, bytes);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, 100u);
  const Result<std::size_t> written = opened.file->write_at(0, "ZZ");
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(*written, 2u);
  EXPECT_EQ(opened.file->close(), SysErr::kNone);
  EXPECT_EQ(dir.read("1.MSG"), "ZZ" + std::string(98, 'a'));
}

// The attribute word's compare-and-swap through the file's shared page.
TEST_F(PosixFilesTest, TheWordIsSwappedOnlyWhereTheFileStillHoldsWhatWasDecidedOn) {
  const std::string header = std::string(186, 'h') + std::string("\x00\x01", 2) + "tt";
  const struct {
    const char* name;
    std::string now;       // the file at the swap
    std::string expected;  // what the change was decided on
    WordSwap outcome;
    std::string after;
  } cases[] = {
      {"unchanged", header, header, WordSwap::kSwapped,
       std::string(186, 'h') + std::string("\x02\x01", 2) + "tt"},
      {"the word changed", std::string(186, 'h') + std::string("\x08\x01", 2) + "tt", header,
       WordSwap::kChanged, std::string(186, 'h') + std::string("\x08\x01", 2) + "tt"},
      {"another byte changed", "X" + header.substr(1), header, WordSwap::kChanged,
       "X" + header.substr(1)},
      {"shorter than decided on", header.substr(0, 189), header, WordSwap::kChanged,
       header.substr(0, 189)},
      {"cut below the word", header.substr(0, 187), header, WordSwap::kTooShort,
       header.substr(0, 187)},
      {"empty", "", header, WordSwap::kTooShort, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("1.MSG", c.now);
    const Result<int> fd = posix.open("1.MSG", OpenMode::kReadWrite);
    ASSERT_TRUE(fd.ok());
    const Result<WordSwap> r = posix.swap_word_at(*fd, 186, c.expected, 0x0102);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, c.outcome);
    EXPECT_EQ(posix.close(*fd), SysErr::kNone);
    EXPECT_EQ(dir.read("1.MSG"), c.after);
  }
  dir.write("1.MSG", header);
  const Result<int> read_only = posix.open("1.MSG", OpenMode::kRead);
  ASSERT_TRUE(read_only.ok());
  EXPECT_EQ(posix.swap_word_at(*read_only, 186, header, 0x0102).err(), SysErr::kBadHandle);
  EXPECT_EQ(posix.close(*read_only), SysErr::kNone);
}

// A message renamed over (or removed) after it was opened: the swap still lands in the old
// file, and says that no name leads to it any more, so no change is reported for it.
TEST_F(PosixFilesTest, ASwapInAFileRenamedOverSaysItHasNoNameLeft) {
  const std::string header = std::string(186, 'h') + std::string("\x00\x01", 2) + "tt";
  dir.write("1.MSG", header);
  dir.write("new.tmp", "the other program's message");
  const Result<int> fd = posix.open("1.MSG", OpenMode::kReadWrite);
  ASSERT_TRUE(fd.ok());
  ASSERT_EQ(std::rename(dir.at("new.tmp").c_str(), dir.at("1.MSG").c_str()), 0);
  const Result<WordSwap> r = posix.swap_word_at(*fd, 186, header, 0x0102);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, WordSwap::kSwappedUnnamed);
  EXPECT_EQ(posix.close(*fd), SysErr::kNone);
  EXPECT_EQ(dir.read("1.MSG"), "the other program's message");
}

// A racer cuts the file below its header while the swap runs, at every moment of it in turn
// (thousands of tries): the swap never crashes (a cut below the mapped page faults: SIGBUS) and
// never makes the file longer than it was cut to. The moments of the cuts are spread over twice
// the time a swap takes on this machine (a sanitizer build takes several times longer), and the
// racer is spinning before the swap begins, so that cuts land before, inside and after it.
TEST_F(PosixFilesTest, AFileCutDuringTheSwapIsNeverMadeLonger) {
  using Clock = std::chrono::steady_clock;
  const std::string header = std::string(186, 'h') + std::string("\x00\x01", 2) + "tt";
  const std::string path = dir.at("1.MSG");

  Clock::duration swap_time = Clock::duration::max();
  for (int i = 0; i < 20; ++i) {
    dir.write("1.MSG", header);
    const Result<int> fd = posix.open("1.MSG", OpenMode::kReadWrite);
    ASSERT_TRUE(fd.ok());
    const Clock::time_point start = Clock::now();
    const Result<WordSwap> r = posix.swap_word_at(*fd, 186, header, 0x0102);
    swap_time = std::min(swap_time, Clock::now() - start);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, WordSwap::kSwapped);
    EXPECT_EQ(posix.close(*fd), SysErr::kNone);
  }

  constexpr int kTries = 3000;
  constexpr int kMoments = 100;  // the cut moments, from the swap's start to twice its time
  int cut_short = 0;
  int swapped = 0;
  for (int i = 0; i < kTries; ++i) {
    dir.write("1.MSG", header);
    const Result<int> fd = posix.open("1.MSG", OpenMode::kReadWrite);
    ASSERT_TRUE(fd.ok());
    const off_t length = i % 3 == 0 ? 0 : i % 188;
    const Clock::duration delay = swap_time * 2 * (i % kMoments) / kMoments;
    std::atomic<bool> ready{false};
    std::atomic<bool> go{false};
    std::thread racer([&] {
      ready = true;
      while (!go) {
      }
      const Clock::time_point at = Clock::now() + delay;
      while (Clock::now() < at) {
      }
      ASSERT_EQ(truncate(path.c_str(), length), 0);
    });
    while (!ready) {
    }
    go = true;
    const Result<WordSwap> r = posix.swap_word_at(*fd, 186, header, 0x0102);
    racer.join();
    ASSERT_TRUE(r.ok());
    if (*r == WordSwap::kTooShort) ++cut_short;
    if (*r == WordSwap::kSwapped) ++swapped;
    EXPECT_EQ(posix.close(*fd), SysErr::kNone);
    ASSERT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(length)) << "try " << i;
  }
  // Some of the cuts came before the swap's last look at the size, some after the swap.
  EXPECT_GT(cut_short, 0);
  EXPECT_GT(swapped, 0);
}

TEST_F(PosixFilesTest, WriteOnAReadOnlyDescriptorIsABadHandle) {
  dir.write("1.MSG", "abc");
  const Result<int> r = posix.open("1.MSG", OpenMode::kRead);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(posix.write_at(*r, 0, "x", 1).err(), SysErr::kBadHandle);
  EXPECT_EQ(posix.write_in_place(*r, 0, "x", 1).err(), SysErr::kBadHandle);
  EXPECT_EQ(posix.close(*r), SysErr::kNone);
  EXPECT_EQ(dir.read("1.MSG"), "abc");
}

// Writes in place go through windows of the file's pages: a run of small writes over a file of
// several windows, one across a window's end, one ending at the file's end, lands byte for byte
// where asked; one past the end is not made (0) and the file keeps its size; a file grown since
// its window was mapped is written past its old end; a handle number used again after a close
// writes the new file, never the old one's window.
// How many bytes a write took; none when it failed.
std::size_t count(const Result<std::size_t>& written) { return written.ok() ? *written : 0; }

TEST_F(PosixFilesTest, WritesInPlaceLandWhereAskedAndNeverLengthenTheFile) {
  constexpr std::size_t kSize = 1024 * 1024 + 3;
  std::string want(kSize, '\0');
  for (std::size_t i = 0; i < kSize; ++i) want[i] = static_cast<char>((i * 7919) >> 5);
  dir.write("netmail.jhr", want);
  const Result<int> fd = posix.open("netmail.jhr", OpenMode::kReadWrite);
  ASSERT_TRUE(fd.ok());
  std::vector<int64_t> offsets;
  for (int64_t at = 0; at + 4 <= static_cast<int64_t>(kSize); at += 4099) offsets.push_back(at);
  offsets.push_back(256 * 1024 - 2);                  // across the end of the first window
  offsets.push_back(static_cast<int64_t>(kSize) - 4);  // the file's last four bytes
  offsets.push_back(52);                               // back to a window given up before
  for (const int64_t at : offsets) {
    const std::string bytes = "W" + std::to_string(at % 1000).substr(0, 3);
    const Result<std::size_t> put = posix.write_in_place(*fd, at, bytes.data(), 4);
    ASSERT_TRUE(put.ok()) << at;
    EXPECT_EQ(*put, 4u) << at;
    want.replace(static_cast<std::size_t>(at), 4, bytes.data(), 4);
  }
  for (const int64_t past : {static_cast<int64_t>(kSize) - 3, static_cast<int64_t>(kSize) + 100,
                             int64_t{-1}}) {
    const Result<std::size_t> put = posix.write_in_place(*fd, past, "PAST", 4);
    ASSERT_TRUE(put.ok()) << past;
    EXPECT_EQ(*put, 0u) << past;
  }
  EXPECT_EQ(std::filesystem::file_size(dir.at("netmail.jhr")), kSize);
  // Seen by another reader before the close (compared whole: a megabyte is not printed).
  EXPECT_TRUE(dir.read("netmail.jhr") == want);

  // Another program appends meanwhile: the window mapped before it ends at the old end.
  ASSERT_EQ(count(posix.write_in_place(*fd, static_cast<int64_t>(kSize) - 8, "LAST", 4)), 4u);
  {
    std::FILE* const other = std::fopen(dir.at("netmail.jhr").c_str(), "ab");
    ASSERT_NE(other, nullptr);
    std::fputs("appended by another", other);
    std::fclose(other);
  }
  ASSERT_EQ(count(posix.write_in_place(*fd, static_cast<int64_t>(kSize) + 3, "GREW", 4)), 4u);
  want.replace(kSize - 8, 4, "LAST").append("app").append("GREW").append("d by another");
  // The window left mapped at the close is the file's first: the next file gets its own.
  ASSERT_EQ(count(posix.write_in_place(*fd, 56, "BACK", 4)), 4u);
  want.replace(56, 4, "BACK");
  EXPECT_EQ(posix.close(*fd), SysErr::kNone);
  EXPECT_TRUE(dir.read("netmail.jhr") == want);

  dir.write("other.jhr", std::string(8192, 'o'));
  const auto before = std::filesystem::last_write_time(dir.at("other.jhr")) - std::chrono::hours(1);
  std::filesystem::last_write_time(dir.at("other.jhr"), before);
  const Result<int> again = posix.open("other.jhr", OpenMode::kReadWrite);
  ASSERT_TRUE(again.ok());
  ASSERT_EQ(count(posix.write_in_place(*again, 52, "NEW!", 4)), 4u);
  EXPECT_EQ(posix.close(*again), SysErr::kNone);
  EXPECT_EQ(dir.read("other.jhr"), std::string(52, 'o') + "NEW!" + std::string(8136, 'o'));
  // Written as by a write: the time of its last change is now, on every file system.
  EXPECT_GT(std::filesystem::last_write_time(dir.at("other.jhr")), before);
  EXPECT_TRUE(dir.read("netmail.jhr") == want);
}

// Another program cuts the file below a mapped window: a write into the pages cut away faults
// (SIGBUS, taken back) and is not made; one into the tail of the last page left reaches nothing
// either. The file is never made longer than it was cut to; a write below the cut is made.
TEST_F(PosixFilesTest, AFileCutUnderAWindowIsNeverMadeLonger) {
  dir.write("netmail.jhr", std::string(1024 * 1024, 'h'));
  const Result<int> fd = posix.open("netmail.jhr", OpenMode::kReadWrite);
  ASSERT_TRUE(fd.ok());
  ASSERT_EQ(count(posix.write_in_place(*fd, 8, "MODC", 4)), 4u);  // maps the first window
  ASSERT_EQ(truncate(dir.at("netmail.jhr").c_str(), 5000), 0);
  const Result<std::size_t> cut_away = posix.write_in_place(*fd, 100000, "GONE", 4);
  ASSERT_TRUE(cut_away.ok());
  EXPECT_EQ(*cut_away, 0u);
  // The page the fault left in the cut page's place is never written as if it were the file's.
  EXPECT_EQ(count(posix.write_in_place(*fd, 100004, "GONE", 4)), 0u);
  ASSERT_EQ(count(posix.write_in_place(*fd, 4000, "KEPT", 4)), 4u);
  (void)posix.write_in_place(*fd, 6000, "TAIL", 4);
  EXPECT_EQ(posix.close(*fd), SysErr::kNone);
  std::string want(5000, 'h');
  want.replace(8, 4, "MODC").replace(4000, 4, "KEPT");
  EXPECT_EQ(dir.read("netmail.jhr"), want);
}

// The --lock file takes a real flock(2) lock: another open file (as another process has) cannot
// take it until the holder's handle is closed, and a missing file is made.
// Reads in place go through windows of the file's pages mapped for reading: whatever the window,
// each read gives the bytes pread gives at that moment: across a window's end, at the file's
// end (fewer), past it (none), after another program changed bytes inside a mapped window or
// appended to the file, through a handle open for reading only, and for a handle number used
// again after a close (the new file's bytes, never the old one's window). The headers of the
// window written through are read from it.
TEST_F(PosixFilesTest, ReadsInPlaceGiveTheFilesBytesAsTheyAreNow) {
  constexpr std::size_t kSize = 3 * 1024 * 1024 + 777;
  std::string want(kSize, '\0');
  for (std::size_t i = 0; i < kSize; ++i) want[i] = static_cast<char>((i * 7919) >> 5);
  dir.write("netmail.jhr", want);
  const Result<int> fd = posix.open("netmail.jhr", OpenMode::kRead);
  ASSERT_TRUE(fd.ok());
  const auto read_in_place = [&](int handle, int64_t at, std::size_t size) {
    std::string bytes(size, '?');
    const Result<std::size_t> got = posix.read_in_place(handle, at, bytes.data(), size);
    EXPECT_TRUE(got.ok()) << at;
    bytes.resize(got.ok() ? *got : 0);
    return bytes;
  };
  const auto expected = [&](int64_t at, std::size_t size) {
    return at >= static_cast<int64_t>(want.size()) ? std::string()
                                                   : want.substr(static_cast<std::size_t>(at), size);
  };
  std::vector<int64_t> offsets;
  for (int64_t at = 0; at < static_cast<int64_t>(kSize); at += 40009) offsets.push_back(at);
  offsets.push_back(256 * 1024 - 100);                   // across the end of the first window
  offsets.push_back(static_cast<int64_t>(kSize) - 100);  // the file's last bytes, and fewer
  offsets.push_back(static_cast<int64_t>(kSize) + 5);    // past the end
  offsets.push_back(76);                                 // back to a window given up before
  for (const int64_t at : offsets) {
    EXPECT_TRUE(read_in_place(*fd, at, 256) == expected(at, 256)) << at;
  }

  // Another program writes into the window mapped now, and appends to the file.
  ASSERT_TRUE(read_in_place(*fd, static_cast<int64_t>(kSize) - 50, 10) == expected(kSize - 50, 10));
  {
    std::FILE* const other = std::fopen(dir.at("netmail.jhr").c_str(), "r+b");
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(std::fseek(other, static_cast<long>(kSize) - 40, SEEK_SET), 0);
    std::fputs("CHANGED", other);
    ASSERT_EQ(std::fseek(other, 0, SEEK_END), 0);
    std::fputs("appended by another", other);
    std::fclose(other);
  }
  want.replace(kSize - 40, 7, "CHANGED").append("appended by another");
  EXPECT_EQ(read_in_place(*fd, static_cast<int64_t>(kSize) - 40, 7), "CHANGED");
  EXPECT_EQ(read_in_place(*fd, static_cast<int64_t>(kSize) - 3, 40), expected(kSize - 3, 40));
  EXPECT_EQ(posix.close(*fd), SysErr::kNone);

  // The same handle number for another file, read where the old window was.
  dir.write("other.jhr", std::string(8192, 'o'));
  const Result<int> again = posix.open("other.jhr", OpenMode::kReadWrite);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(read_in_place(*again, kSize - 40, 7), "");
  EXPECT_EQ(read_in_place(*again, 52, 4), "oooo");
  // Written in place, then read: the bytes written, from the window written through.
  ASSERT_EQ(count(posix.write_in_place(*again, 52, "NEW!", 4)), 4u);
  EXPECT_EQ(read_in_place(*again, 50, 8), "ooNEW!oo");
  EXPECT_EQ(posix.close(*again), SysErr::kNone);
  EXPECT_EQ(dir.read("other.jhr"), std::string(52, 'o') + "NEW!" + std::string(8136, 'o'));
}

// Another program cuts the file below a mapped window for reading: a read of the pages cut away
// faults (SIGBUS, taken back) and gives what pread gives, nothing past the new end; a read below
// the cut gives the bytes there. A write in place into the window read through, which it uses
// where it holds the bytes, is not made past the cut either: the file keeps its cut size.
TEST_F(PosixFilesTest, AFileCutUnderAReadWindowReadsAsCut) {
  dir.write("netmail.jhr", std::string(1024 * 1024, 'h'));
  const Result<int> fd = posix.open("netmail.jhr", OpenMode::kReadWrite);
  ASSERT_TRUE(fd.ok());
  char bytes[8] = {};
  ASSERT_EQ(count(posix.read_in_place(*fd, 8, bytes, 4)), 4u);  // maps the first window
  ASSERT_EQ(truncate(dir.at("netmail.jhr").c_str(), 5000), 0);
  const Result<std::size_t> cut_away = posix.read_in_place(*fd, 100000, bytes, 8);
  ASSERT_TRUE(cut_away.ok());
  EXPECT_EQ(*cut_away, 0u);
  ASSERT_EQ(count(posix.read_in_place(*fd, 4000, bytes, 8)), 8u);
  EXPECT_EQ(std::string(bytes, 8), "hhhhhhhh");
  EXPECT_EQ(count(posix.read_in_place(*fd, 4996, bytes, 8)), 4u);
  ASSERT_EQ(count(posix.read_in_place(*fd, 8, bytes, 4)), 4u);  // a window of the whole file
  ASSERT_EQ(count(posix.write_in_place(*fd, 52, "KEPT", 4)), 4u);
  ASSERT_EQ(truncate(dir.at("netmail.jhr").c_str(), 3000), 0);
  EXPECT_EQ(count(posix.write_in_place(*fd, 4500, "GONE", 4)), 0u);
  EXPECT_EQ(count(posix.write_in_place(*fd, 4504, "GONE", 4)), 0u);
  EXPECT_EQ(posix.close(*fd), SysErr::kNone);
  std::string want(3000, 'h');
  EXPECT_EQ(dir.read("netmail.jhr"), want.replace(52, 4, "KEPT"));
}

// A console on a pipe: the first write of a long output asks for a pipe of 1 MiB, so that a
// writer waits for its reader a sixteenth as often; a short output leaves the pipe as it is.
TEST(PosixConsoleTest, ALongOutputToAPipeGetsALargerPipe) {
  int short_run[2];
  int long_run[2];
  ASSERT_EQ(pipe(short_run), 0);
  ASSERT_EQ(pipe(long_run), 0);
  const int before = fcntl(short_run[1], F_GETPIPE_SZ);
  PosixConsole few(short_run[1]);
  ASSERT_TRUE(few.write(std::string(100, 'x')).ok());
  EXPECT_EQ(fcntl(short_run[1], F_GETPIPE_SZ), before);
  // Nobody reads: without the larger pipe the write could not be taken whole.
  ASSERT_EQ(fcntl(long_run[1], F_SETFL, O_NONBLOCK), 0);
  PosixConsole many(long_run[1]);
  const Result<std::size_t> written = many.write(std::string(200 * 1024, 'x'));
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(*written, 200u * 1024);
  EXPECT_GE(fcntl(long_run[1], F_GETPIPE_SZ), 1024 * 1024);
  for (const int end : {short_run[0], short_run[1], long_run[0], long_run[1]}) close(end);
}

// A log's open: made when missing, for its owner and group only, and written only at its end,
// wherever another program's writes left that end.
TEST_F(PosixFilesTest, AnOpenForAppendingMakesTheFileAndWritesAtItsEnd) {
  const mode_t old_mask = ::umask(022);
  const Result<int> made = posix.open_for_append("novra.log");
  ::umask(old_mask);
  ASSERT_TRUE(made.ok());
  struct stat st {};
  ASSERT_EQ(::stat(dir.at("novra.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_TRUE(posix.append_to(*made, "one\n", 4).ok());
  const Result<int> other = posix.open_for_append("novra.log");
  ASSERT_TRUE(other.ok());
  ASSERT_TRUE(posix.append_to(*other, "two\n", 4).ok());
  ASSERT_TRUE(posix.append_to(*made, "three\n", 6).ok());
  EXPECT_EQ(dir.read("novra.log"), "one\ntwo\nthree\n");
  EXPECT_EQ(posix.close(*made), SysErr::kNone);
  EXPECT_EQ(posix.close(*other), SysErr::kNone);
}

// A name that is a symbolic link is refused, the link's target (there or not) never touched; a
// FIFO nobody reads is refused at once rather than waited on; a folder is refused as such.
TEST_F(PosixFilesTest, AnOpenForAppendingFollowsNoLinkAndNeverBlocks) {
  dir.write("passwd", "root:x:0:0\n");
  std::filesystem::create_symlink(dir.at("passwd"), dir.at("to-file.log"));
  std::filesystem::create_symlink(dir.at("nologin"), dir.at("to-nothing.log"));
  ASSERT_EQ(mkfifo(dir.at("fifo.log").c_str(), 0644), 0);
  dir.make_folder("folder.log");
  EXPECT_EQ(posix.open_for_append("to-file.log").err(), SysErr::kLinkLoop);
  EXPECT_EQ(posix.open_for_append("to-nothing.log").err(), SysErr::kLinkLoop);
  EXPECT_EQ(posix.open_for_append("fifo.log").err(), SysErr::kNoDevice);
  EXPECT_EQ(posix.open_for_append("folder.log").err(), SysErr::kIsFolder);
  EXPECT_EQ(posix.open_for_append("no/such/novra.log").err(), SysErr::kNoEntry);
  EXPECT_EQ(dir.read("passwd"), "root:x:0:0\n");
  EXPECT_FALSE(std::filesystem::exists(dir.at("nologin")));
}

TEST(PosixClockTest, TheLocalTimeHasTheDayAndMonthOfTheSystemsLocalTime) {
  PosixClock clock;
  for (int tries = 0; tries < 3; ++tries) {
    const std::time_t before = std::time(nullptr);
    const LocalTime now = clock.local_time();
    std::tm parts{};
    localtime_r(&before, &parts);
    if (parts.tm_hour != now.hour || parts.tm_min != now.minute) continue;  // a minute turned
    EXPECT_EQ(now.day, parts.tm_mday);
    EXPECT_EQ(now.month, parts.tm_mon + 1);
    return;
  }
  ADD_FAILURE() << "the minute kept turning";
}

TEST_F(PosixFilesTest, ALockIsExclusiveUntilItsHandleCloses) {
  const Result<int> first = posix.try_lock("ftn.lock");
  ASSERT_TRUE(first.ok());
  EXPECT_TRUE(std::filesystem::exists(dir.at("ftn.lock")));
  PosixFileSystem other(dir.path());
  EXPECT_EQ(other.try_lock("ftn.lock").err(), SysErr::kLocked);
  EXPECT_EQ(posix.close(*first), SysErr::kNone);
  const Result<int> again = other.try_lock("ftn.lock");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(other.close(*again), SysErr::kNone);
  EXPECT_EQ(other.try_lock("no/such/folder/ftn.lock").err(), SysErr::kNoEntry);
}

// Record locks are a process's: the holder here is a child process, which holds the byte as
// CrashMail holds it (F_SETLK, F_WRLCK, byte 0, length 1) until the parent tells it to let go.
TEST_F(PosixFilesTest, TheFirstByteLockMeetsAnotherProcesssRecordLock) {
  dir.write("netmail.jhr", std::string(16, 'J'));
  int go[2];
  int held[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(held), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = ::open(dir.at("netmail.jhr").c_str(), O_RDWR);
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_len = 1;
    const char ok = fd >= 0 && fcntl(fd, F_SETLK, &range) == 0 ? 'y' : 'n';
    (void)!write(held[1], &ok, 1);
    char c = 0;
    (void)!read(go[0], &c, 1);
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(read(held[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  const Result<int> fd = posix.open("netmail.jhr", OpenMode::kReadWrite);
  ASSERT_TRUE(fd.ok());
  EXPECT_EQ(posix.try_lock_first_byte(*fd), SysErr::kLocked);
  (void)!write(go[1], "x", 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(posix.try_lock_first_byte(*fd), SysErr::kNone);
  // What another process sees: byte 0 write-locked, exactly that byte, byte 1 free.
  const pid_t prober = fork();
  ASSERT_GE(prober, 0);
  if (prober == 0) {
    const int other = ::open(dir.at("netmail.jhr").c_str(), O_RDWR);
    struct flock first {};
    first.l_type = F_WRLCK;
    first.l_whence = SEEK_SET;
    first.l_len = 1;
    struct flock second = first;
    second.l_start = 1;
    const bool seen = other >= 0 && fcntl(other, F_GETLK, &first) == 0 &&
                      first.l_type == F_WRLCK && first.l_start == 0 && first.l_len == 1 &&
                      fcntl(other, F_GETLK, &second) == 0 && second.l_type == F_UNLCK;
    _exit(seen ? 0 : 1);
  }
  ASSERT_EQ(waitpid(prober, &status, 0), prober);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(posix.unlock_first_byte(*fd), SysErr::kNone);
  EXPECT_EQ(posix.close(*fd), SysErr::kNone);
  for (const int end : {go[0], go[1], held[0], held[1]}) ::close(end);
}

}  // namespace
}  // namespace novra
