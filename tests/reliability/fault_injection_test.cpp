// Faults of the disk and of other programs, injected through the platform seam into whole runs:
// each ends the way the error trap and the Linux file rules say (the failure's number and stage,
// "write failed", the file passed over, the scan going on or ending), no byte of any file is
// lost, no header is half new unless the failure was in that very write, and no file is left
// open.
#include <gtest/gtest.h>

#include <functional>

#include "netmail/header.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"
#include "support/messages.h"
#include "support/whole_run.h"

namespace novra {
namespace {

const std::string kM17 = "NETMAIL/17.MSG";
const std::string kM18 = "NETMAIL/18.MSG";
const std::string kM19 = "NETMAIL/19.MSG";
const std::string kAppended = "\x01Via 250/1 appended by the mailer\r";

using namespace expected;

std::string crashed(const std::string& n) {
  return progress(n) + "CRASHing #" + n + " to 250/10.0\r\n";
}
std::string write_failed(const std::string& n) {
  return progress(n) + skipping(n, " write failed");
}
const std::string kHeader = header_lines("NETMAIL\\");

const std::string kClean =
    kHeader + crashed("17") + crashed("18") + progress("19") + end_of_scan() + summary(2);

// Two messages to 250/10 that "250/10 /C" changes, one to 250/11 it leaves alone.
class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs.add_file("NOVRA.CFG", "NETMAIL\r\n");
    fs.add_file(kM17, make_message({.attr = 0x0100, .text = "Hello\r" + std::string(600, 't')}));
    fs.add_file(kM18, make_message({.attr = 0x0201}));
    fs.add_file(kM19, make_message({.node = 11, .attr = 0x0000}));
    before = fs.files();
  }

  // The file as a complete write-back leaves it.
  std::string updated(const std::string& path) const {
    const std::string& bytes = before.at(path);
    const auto crash = static_cast<uint16_t>((attribute_of(bytes) | 0x0002) & ~0x0200);
    return with_attributes(bytes, crash);
  }

  // `changed` files as a complete write-back leaves them, the others as they were.
  std::map<std::string, std::string> expected(const std::vector<std::string>& changed) const {
    auto files = before;
    for (const std::string& path : changed) files[path] = updated(path);
    return files;
  }

  struct Outcome {
    std::string out;
    int exit_code;
  };

  // The folder made afresh, for each case of a table.
  void reset() {
    fs = MemoryFileSystem();
    SetUp();
  }

  // A fresh folder and a run with one fault.
  Outcome run_with(const Fault& fault) {
    reset();
    return run([&](FaultyFileSystem& f) { f.add(fault); });
  }

  Outcome run(const std::function<void(FaultyFileSystem&)>& plan, bool fault_expected = true) {
    FaultyFileSystem faulty(fs);
    plan(faulty);
    const RunResult r = run_whole(faulty, {"250/10", "/C"});
    // Diagnostics only: nothing here is a fault of the program itself.
    EXPECT_EQ(r.err.find("internal error"), std::string::npos) << r.err;
    if (fault_expected) {
      EXPECT_GT(faulty.fired(), 0) << "the fault was never injected";
    }
    EXPECT_EQ(faulty.open_handles(), 0);
    EXPECT_EQ(faulty.open_folders(), 0);
    EXPECT_EQ(fs.open_handles(), 0);
    for (const OpenRecord& open : faulty.opens()) {
      if (open.mode != OpenMode::kRead) {
        EXPECT_TRUE(open.path.starts_with("NETMAIL/") && open.path.ends_with(".MSG")) << open.path;
      }
    }
    return {r.out, r.exit_code};
  }

  MemoryFileSystem fs;
  std::map<std::string, std::string> before;
};

TEST_F(FaultTest, EachFaultEndsAsTheRulesSayAndLosesNoByte) {
  const struct {
    const char* name;
    Fault fault;
    std::string out;
    int exit_code;
    std::vector<std::string> changed;
  } cases[] = {
      // Hard errors: the report with the number and the stage, and the end of the run.
      {"EIO opening a message", first_fails(FsCall::kOpen, SysErr::kIo, "17.MSG"),
       kHeader + progress("17") + error_report("57", "2"), 0, {}},
      {"EIO reading a message", first_fails(FsCall::kRead, SysErr::kIo, "17.MSG"),
       kHeader + progress("17") + error_report("57", "1090"), 0, {}},
      {"EIO writing a header", first_fails(FsCall::kWrite, SysErr::kIo, "17.MSG"),
       kHeader + progress("17") + error_report("25", "1090"), 0, {}},
      {"EIO writing the second header", first_fails(FsCall::kWrite, SysErr::kIo, "18.MSG"),
       kHeader + crashed("17") + progress("18") + error_report("25", "1090"), 0, {kM17}},
      // The close is the first to tell that the header did not reach the disk.
      {"EIO closing a message", first_fails(FsCall::kClose, SysErr::kIo, "17.MSG"),
       kHeader + progress("17") + error_report("25", "1090"), 0, {kM17}},
      {"EIO reading NOVRA.CFG", first_fails(FsCall::kRead, SysErr::kIo, "NOVRA.CFG"),
       error_report("57", "2", false), 0, {}},
      // A write-protected medium: opened for reading as DOS does, and the write gives 70.
      {"EROFS opening for writing",
       every_open_for_writing_fails(SysErr::kReadOnlyFs),
       kHeader + progress("17") + error_report("70", "1090"), 0, {}},
      {"EROFS writing", first_fails(FsCall::kWrite, SysErr::kReadOnlyFs, "17.MSG"),
       kHeader + progress("17") + error_report("70", "1090"), 0, {}},
      // A full disk: fewer bytes written, the message is not counted and the scan goes on.
      {"ENOSPC", first_fails(FsCall::kWrite, SysErr::kNoSpace, "17.MSG"),
       kHeader + write_failed("17") + crashed("18") + progress("19") + end_of_scan() + summary(1),
       1, {kM18}},
      // A header that cannot be put in its place is not written anywhere else.
      {"an ordinary write error", first_fails(FsCall::kWrite, SysErr::kOther, "17.MSG"),
       kHeader + write_failed("17") + crashed("18") + progress("19") + end_of_scan() + summary(1),
       1, {kM18}},
      // Ordinary open errors pass the file over without a word.
      {"EMFILE opening a message",
       first_fails(FsCall::kOpen, SysErr::kTooManyOpen, "17.MSG"),
       kHeader + progress("17") + crashed("18") + progress("19") + end_of_scan() + summary(1), 1,
       {kM18}},
      {"EMFILE opening the folder", first_fails(FsCall::kOpenFolder, SysErr::kTooManyOpen, ""),
       kHeader + "\r\n\a** No Files **\r\n\r\n" + summary(0), 0, {}},
      {"EMFILE opening NOVRA.CFG",
       first_fails(FsCall::kOpen, SysErr::kTooManyOpen, "NOVRA.CFG"),
       error_report("75", "2", false), 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = run_with(c.fault);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.exit_code, c.exit_code);
    EXPECT_EQ(fs.files(), expected(c.changed));
  }
}

TEST_F(FaultTest, AWriteThatFailsLeavesTheAttributeWordWhole) {
  // The attribute word is swapped in one step: a disk that fills after k bytes of it would
  // take, takes none, and the message keeps its old word whole.
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE("k = " + std::to_string(k));
    reset();
    const Outcome o = run([k](FaultyFileSystem& f) {
      f.add(short_write("17.MSG", k));
    });
    EXPECT_EQ(o.out, kHeader + write_failed("17") + crashed("18") + progress("19") +
                         end_of_scan() + summary(1));
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(fs.files(), expected({kM18}));
  }
}

TEST_F(FaultTest, InterruptionsAndOneByteTransfersOnEveryCallChangeNothing) {
  const Outcome o = run(
      [](FaultyFileSystem& f) {
        f.interrupt_every({FsCall::kRead, FsCall::kWrite});
        f.limit_transfers(1);
      },
      false);
  EXPECT_EQ(o.out, kClean);
  EXPECT_EQ(o.exit_code, 2);
  EXPECT_EQ(fs.files(), expected({kM17, kM18}));
}

TEST_F(FaultTest, AMessageDeletedBetweenTheSearchAndTheOpenIsPassedOver) {
  const Outcome o = run([this](FaultyFileSystem& f) {
    f.add(file_changes_before(FsCall::kOpen, 1, "17.MSG", [this](const std::string& path) { fs.remove(path); }));
  });
  EXPECT_EQ(o.out, kHeader + progress("17") + crashed("18") + progress("19") + end_of_scan() +
                       summary(1));
  EXPECT_EQ(o.exit_code, 1);
  auto want = expected({kM18});
  want.erase(kM17);  // by the other program; NOVRA made nothing anew
  EXPECT_EQ(fs.files(), want);
}

TEST_F(FaultTest, TextAppendedBetweenTheReadAndTheWriteSurvives) {
  const Outcome o = run([this](FaultyFileSystem& f) {
    f.add(file_changes_before(FsCall::kWrite, 1, "17.MSG",
                    [this](const std::string& path) { fs.append(path, kAppended); }));
  });
  EXPECT_EQ(o.out, kClean);
  EXPECT_EQ(o.exit_code, 2);
  auto want = expected({kM17, kM18});
  want[kM17] += kAppended;
  EXPECT_EQ(fs.files(), want);
}


// A signal may arrive during any call, not only during reads and writes: an open, a status
// call or a folder open that a signal cut is made again, and the run comes out as without it.
TEST_F(FaultTest, InterruptionsOfEveryKindOfCallChangeNothing) {
  const Outcome o = run(
      [](FaultyFileSystem& f) {
        f.interrupt_every({FsCall::kOpen, FsCall::kRead, FsCall::kWrite,
                           FsCall::kStat, FsCall::kOpenFolder});
      },
      false);
  EXPECT_EQ(o.out, kClean);
  EXPECT_EQ(o.exit_code, 2);
  EXPECT_EQ(fs.files(), expected({kM17, kM18}));
}

// A hard error while the folder is searched goes to the error trap like one in an open or a
// read (57, at stage 2), rather than passing the message over unseen.
TEST_F(FaultTest, AnIoErrorInTheSearchEndsTheRunWith57) {
  const struct {
    const char* name;
    Fault fault;
    std::string out;
    std::vector<std::string> changed;
  } cases[] = {
      {"EIO opening the folder", first_fails(FsCall::kOpenFolder, SysErr::kIo, ""), kHeader + error_report("57", "2"), {}},
      // The status call of an open file judges what it is, as the search's did on DOS.
      {"EIO judging the first file", first_fails(FsCall::kStat, SysErr::kIo, "17.MSG"),
       kHeader + progress("17") + error_report("57", "2"), {}},
      {"EIO judging the second file", first_fails(FsCall::kStat, SysErr::kIo, "18.MSG"),
       kHeader + crashed("17") + progress("18") + error_report("57", "2"), {kM17}},
      {"EIO reading the folder", first_fails(FsCall::kReadFolder, SysErr::kIo, ""), kHeader + error_report("57", "2"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = run_with(c.fault);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(fs.files(), expected(c.changed));
  }
}

}  // namespace
}  // namespace novra
