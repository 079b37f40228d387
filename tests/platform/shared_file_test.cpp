// The one open, judgement and bounded read of a shared file, on the memory file system: what
// each name another program may leave is refused as, and what a read of a file that changes
// under it gives.
#include "platform/shared_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"
#include "support/shared_reads.h"

namespace novra {
namespace {

using Why = SharedRefusal::Why;
using Call = SharedRefusal::Call;

class SharedFileTest : public ::testing::Test {
 protected:
  SharedFileTest() {
    fs.add_file("outside/secret", "root's own bytes");
    fs.add_file("in/plain", "NETMAIL\r\n");
    fs.add_sparse("in/huge", "head", int64_t{1} << 40);
    fs.add_folder("in/sub");
    fs.add_special("in/fifo", EntryKind::kOther);
    fs.add_link("in/link", "outside/secret");
    fs.add_link("via", "in");
  }

  MemoryFileSystem fs;
};

TEST_F(SharedFileTest, OnlyARegularFileWithinTheBoundIsRead) {
  const Result<int> in = fs.open_folder_in(kNoFolder, "in");
  ASSERT_TRUE(in.ok());
  const SharedReadCase cases[] = {
      {"in/plain", kNoFolder, 1 << 20, ReadBound::kWhole, std::nullopt, "NETMAIL\r\n"},
      // A link in the folder part of an operator's path is followed; the name's own never.
      {"via/plain", kNoFolder, 1 << 20, ReadBound::kWhole, std::nullopt, "NETMAIL\r\n"},
      {"in/link", kNoFolder, 1 << 20, ReadBound::kWhole, Why::kLink, ""},
      {"via/link", kNoFolder, 1 << 20, ReadBound::kFirst, Why::kLink, ""},
      {"link", *in, 1 << 20, ReadBound::kFirst, Why::kLink, ""},
      {"in/fifo", kNoFolder, 1 << 20, ReadBound::kFirst, Why::kNotRegular, ""},
      {"in/sub", kNoFolder, 1 << 20, ReadBound::kFirst, Why::kFolder, ""},
      {"in/none", kNoFolder, 1 << 20, ReadBound::kFirst, Why::kMissing, ""},
      // A sparse file of a TiB costs its maker nothing: refused whole, or only its start read.
      {"in/huge", kNoFolder, 1 << 20, ReadBound::kWhole, Why::kTooLarge, ""},
      {"huge", *in, 6, ReadBound::kFirst, std::nullopt, std::string("head\0\0", 6)},
      {"plain", *in, 9, ReadBound::kWhole, std::nullopt, "NETMAIL\r\n"},
      {"plain", *in, 8, ReadBound::kWhole, Why::kTooLarge, ""},
  };
  const auto read = [&](int folder, const std::string& name, int64_t bound, ReadBound how) {
    return read_shared(fs, folder, "", name, bound, how);
  };
  ASSERT_NO_FATAL_FAILURE(expect_shared_reads(cases, read));
  fs.close_folder(*in);
  EXPECT_EQ(fs.open_handles(), 0);
}

// The verdicts are the program's own, on the open file's status: no system call said them, so
// no error comes with them; what a call said comes with the call that said it.
TEST_F(SharedFileTest, ARefusalSaysWhichCallSaidWhat) {
  const struct {
    std::string name;
    std::optional<Fault> fault;
    Why why;
    SysErr err;
    Call call;
  } cases[] = {
      {"in/sub", std::nullopt, Why::kFolder, SysErr::kNone, Call::kStatus},
      {"in/fifo", std::nullopt, Why::kNotRegular, SysErr::kNone, Call::kStatus},
      {"in/link", std::nullopt, Why::kLink, SysErr::kLinkLoop, Call::kOpen},
      {"in/plain", first_fails(FsCall::kOpen, SysErr::kAccessDenied), Why::kDenied,
       SysErr::kAccessDenied, Call::kOpen},
      {"in/plain", first_fails(FsCall::kOpen, SysErr::kLocked), Why::kDenied, SysErr::kLocked,
       Call::kOpen},
      {"in/plain", first_fails(FsCall::kStat, SysErr::kIo), Why::kFailed, SysErr::kIo,
       Call::kStatus},
      {"in/plain", first_fails(FsCall::kRead, SysErr::kIo), Why::kFailed, SysErr::kIo,
       Call::kRead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyFileSystem faulty(fs);
    if (c.fault) faulty.add(*c.fault);
    const SharedRead r = read_shared(faulty, kNoFolder, "", c.name, 1 << 20, ReadBound::kWhole);
    ASSERT_TRUE(std::holds_alternative<SharedRefusal>(r));
    const SharedRefusal& refused = std::get<SharedRefusal>(r);
    EXPECT_EQ(refused.why, c.why);
    EXPECT_EQ(refused.err, c.err);
    EXPECT_EQ(refused.call, c.call);
    EXPECT_EQ(faulty.open_handles(), 0);
  }
}

// Another program that appends between the status and the read, or cuts the file there: the
// read takes at most the size judged, and a cut file gives what it still holds.
TEST_F(SharedFileTest, AFileChangingUnderTheReadGivesNoMoreThanWasJudged) {
  FaultyFileSystem faulty(fs);
  faulty.add(file_changes_before(FsCall::kRead, 1, "in/plain", [&](const std::string&) {
    fs.append("in/plain", std::string(1 << 21, 'x'));
  }));
  const SharedRead grown = read_shared(faulty, kNoFolder, "", "in/plain", 9, ReadBound::kWhole);
  ASSERT_TRUE(std::holds_alternative<SharedBytes>(grown));
  EXPECT_EQ(std::get<SharedBytes>(grown).bytes, "NETMAIL\r\n");

  fs.add_file("in/cut", "0123456789");
  FaultyFileSystem cutting(fs);
  cutting.add(file_changes_before(FsCall::kRead, 1, "in/cut",
                                  [&](const std::string&) { fs.add_file("in/cut", "0123"); }));
  const SharedRead cut = read_shared(cutting, kNoFolder, "", "in/cut", 100, ReadBound::kWhole);
  ASSERT_TRUE(std::holds_alternative<SharedBytes>(cut));
  EXPECT_EQ(std::get<SharedBytes>(cut).bytes, "0123");
  EXPECT_EQ(std::get<SharedBytes>(cut).status.size, 10);
}

// Opened to be kept (written, locked): the handle comes only with a regular file, and a name's
// own status judges a file that is only renamed.
TEST_F(SharedFileTest, OpenAndJudgeKeepsOnlyARegularFile) {
  SharedOpen kept = open_shared(fs, kNoFolder, "in/", "plain", OpenMode::kReadWrite);
  ASSERT_TRUE(std::holds_alternative<SharedFile>(kept));
  EXPECT_EQ(std::get<SharedFile>(kept).status.size, 9);
  EXPECT_EQ(fs.open_handles(), 1);
  const SharedOpen folder = open_shared(fs, kNoFolder, "in/", "sub", OpenMode::kRead);
  EXPECT_EQ(std::get<SharedRefusal>(folder).why, Why::kFolder);
  EXPECT_EQ(fs.open_handles(), 1);

  const Result<int> in = fs.open_folder_in(kNoFolder, "in");
  ASSERT_TRUE(in.ok());
  EXPECT_EQ(std::get<FileStatus>(judge_name(fs, *in, "plain")).size, 9);
  const SharedName link = judge_name(fs, *in, "link");
  EXPECT_EQ(std::get<SharedRefusal>(link).why, Why::kLink);
  EXPECT_EQ(std::get<SharedRefusal>(link).call, Call::kEntry);
  EXPECT_EQ(std::get<SharedRefusal>(judge_name(fs, *in, "gone")).why, Why::kMissing);
  fs.close_folder(*in);
}

}  // namespace
}  // namespace novra
