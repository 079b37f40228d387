// Whole runs on JAM message bases in memory (and one on a real folder): exact console bytes, exit
// statuses and the bytes of every file after the run. A run may change the Attribute words of the
// messages it reports and the base's ModCounter, under the base's lock, and nothing else.
#include <gtest/gtest.h>

#include <functional>

#include "jam/format.h"
#include "support/fake_console.h"
#include "support/fake_signals.h"
#include "support/faulty_file_system.h"
#include "support/jam_base.h"
#include "support/memory_file_system.h"
#include "support/native_platform.h"
#include "support/temp_dir.h"
#include "support/whole_run.h"

namespace novra {
namespace {

using namespace expected;

// The attribute word of an ordinary outgoing message. Expected words are written as kOutgoing plus
// the bits a run should leave, so a run that dropped Local, Private or TypeNet would fail the
// comparison of the files.
constexpr uint32_t kOutgoing = jam::kAttrLocal | jam::kAttrPrivate | jam::kAttrTypeNet;
constexpr uint32_t kCrash = jam::kAttrCrash;
constexpr uint32_t kHold = jam::kAttrHold;

JamMessageFields to(std::string destination, uint32_t attribute = kOutgoing) {
  JamMessageFields m;
  m.destination = std::move(destination);
  m.attribute = attribute;
  return m;
}

// The base's files as a run should leave them: the given messages' Attribute words, and one more
// in ModCounter when any changed.
std::map<std::string, std::string> changed_base(const JamBase& base,
                                                const std::map<uint32_t, uint32_t>& attributes,
                                                std::map<std::string, std::string> files) {
  return changed_base_files(base, "netmail", attributes, std::move(files));
}

class JamRunTest : public ::testing::Test {
 protected:
  // Keeps the built base for its header offsets and takes the snapshot after the files are added,
  // so "before" is exactly what the next run starts from. It adds to whatever fs already holds and
  // does not empty it.
  void put(const JamBaseFields& fields) {
    base = build_jam_base(fields);
    add_jam_base(fs, "netmail", base);
    before = fs.files();
  }

  // A file system passed in has to wrap this fixture's fs, since the checks after the run look at
  // fs itself. They make every test that comes through here also prove that handles were closed
  // and the base lock let go, on failing runs too.
  RunResult run(std::vector<std::string> args, FileSystem* files = nullptr) {
    args.insert(args.begin(), {"--jam", "netmail"});
    RunResult r = run_whole(files != nullptr ? *files : fs, args);
    EXPECT_EQ(fs.open_handles(), 0);
    EXPECT_FALSE(fs.first_byte_locked("netmail.jhr"));
    return r;
  }

  // Every write went to .jhr under its lock: four Attribute bytes of a header, and ModCounter
  // last, once.
  void expect_locked_writes(std::size_t attribute_writes) {
    EXPECT_EQ(locked_writes_broken(fs.writes(), "netmail.jhr", attribute_writes), "");
  }

  // The fake clock stands still and a base has no pause per message: a terminal is shown the
  // first progress text of a walk only, as it would be shown one a clock tick.
  static std::string progress_of(std::initializer_list<int> numbers) {
    // Uses the first number alone; the rest of the list tells the reader which messages the walk
    // passes. The list must hold at least one number.
    return progress(std::to_string(*numbers.begin()));
  }

  MemoryFileSystem fs;
  JamBase base;
  std::map<std::string, std::string> before;
};

const std::string kHeader = jam_header_lines("netmail");

// One run with a message for each common outcome. #1 matches; #2 is for another node; #3 is for a
// point, which a plain 250/2 does not take in; #4 is sent and #5 read. That leaves #1 and #8 to
// change.
TEST_F(JamRunTest, TheTypicalRun) {
  JamBaseFields fields;
  fields.messages = {to("2:250/2"), to("2:250/3"), to("2:250/2.5"),
                     to("2:250/2", kOutgoing | jam::kAttrSent),
                     to("2:250/2", kOutgoing | jam::kAttrRead), to("2:250/2"),
                     to("2:250/2", kOutgoing | kHold)};
  // Index 5 is message #6. It would match 250/2, so its absence from the report comes from the
  // deletion alone, and the empty standard error shows that a deleted message is not counted as
  // passed over.
  fields.messages[5].deleted = true;
  // The seventh message is numbered 8 and number 7 becomes a hole in the index. The report must
  // say #8, so a message's number comes from its index position and not from counting the messages
  // met.
  fields.messages[6].number = 8;
  fields.holes = {7};
  put(fields);
  const RunResult r = run({"250/2", "/C"});
  EXPECT_EQ(r.out, kHeader + progress_of({1, 2, 3, 4, 5, 6, 8}) +
                       "CRASHing #1 to 2:250/2.0\r\nCRASHing #8 to 2:250/2.0\r\n" +
                       end_of_scan() + summary(2));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 2);
  // The title pause; a base has no files to search, and no pause per message.
  EXPECT_EQ(r.pauses, (std::vector<uint32_t>{144}));
  // #8 started with Hold; setting Crash takes Hold away, so its expected word has Crash alone
  // beside the outgoing bits.
  EXPECT_EQ(fs.files(), changed_base(base, {{1, kOutgoing | kCrash}, {8, kOutgoing | kCrash}},
                                     before));
  expect_locked_writes(2);
}

TEST_F(JamRunTest, SentReadAndNotAttachedUnderFAreLeftAloneWithoutTheLock) {
  // Each row is a message that the address matches but that must not change: sent, read, both,
  // without a file attached under /F, attached but already sent, or met with no action switch that
  // alters it.
  const struct {
    uint32_t attribute;
    const char* switches;
  } cases[] = {{jam::kAttrSent, "/C"},      {jam::kAttrRead, "/C"},
               {jam::kAttrSent | jam::kAttrRead, "/XC/XH"}, {0, "/C/F"},
               {jam::kAttrFileAttach | jam::kAttrSent, "/F"}, {0, "/Q"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.switches);
    fs = MemoryFileSystem();
    JamBaseFields fields;
    fields.messages = {to("2:250/2", kOutgoing | c.attribute)};
    put(fields);
    // No fault is added: the wrapper serves here as a counter of calls, which lets the test tell a
    // lock never asked for from one taken and released again.
    FaultyFileSystem faulty(fs);
    const RunResult r = run({"--no-pause", "250/2", c.switches}, &faulty);
    EXPECT_EQ(r.exit_code, 0);
    // Two endings are accepted because under /F the notice may come between the progress text and
    // the end of the scan. Both demand a summary of zero.
    EXPECT_TRUE(r.out.ends_with(progress("1") + end_of_scan() + summary(0)) ||
                r.out.ends_with("only\r\n\r\n" + end_of_scan() + summary(0)))
        << r.out;
    EXPECT_EQ(fs.files(), before);
    EXPECT_EQ(faulty.calls(FsCall::kLockFirstByte), 0);
  }
}

TEST_F(JamRunTest, AddressesSelectByDestinationWithEveryPatternAndZone) {
  JamBaseFields fields;
  // The five messages differ from one another in zone, net, node or point, so each pattern below
  // picks a distinct, checkable set. #1 and #4 differ in the zone alone, which shows that an
  // address without a zone matches in any zone.
  fields.messages = {to("2:250/2"), to("2:250/2.5"), to("2:250/3"), to("1:250/2"),
                     to("2:251/2")};
  // The report gives a point of 0 when the destination names none, so "2:250/2" is shown as
  // "2:250/2.0".
  const std::map<int, std::string> shown = {
      {1, "2:250/2.0"}, {2, "2:250/2.5"}, {3, "2:250/3.0"}, {4, "1:250/2.0"}, {5, "2:251/2.0"}};
  // A plain 250/2 means point 0 and so leaves out #2, while .ALL and a node of ALL take points in.
  // In {"250/2", "3"} the second address borrows net 250 and adds #3. Numbers are compared as
  // text: 0250 and 02 match nothing.
  const struct {
    std::vector<std::string> addresses;
    std::vector<int> changed;
  } cases[] = {
      {{"250/2"}, {1, 4}},        {{"250/2.0"}, {1, 4}},      {{"250/2.5"}, {2}},
      {{"250/2.ALL"}, {1, 2, 4}}, {{"250/ALL"}, {1, 2, 3, 4}}, {{"*/ALL"}, {1, 2, 3, 4, 5}},
      {{"2:250/2"}, {1}},         {{"1:250/ALL"}, {4}},       {{"2:*/ALL"}, {1, 2, 3, 5}},
      {{"250/2", "3"}, {1, 3, 4}}, {{"0250/2"}, {}},          {{"250/02"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.addresses[0]);
    fs = MemoryFileSystem();
    put(fields);
    std::vector<std::string> args = {"--no-pause"};
    args.insert(args.end(), c.addresses.begin(), c.addresses.end());
    args.push_back("/H");
    const RunResult r = run(args);
    std::string lines;
    std::map<uint32_t, uint32_t> attributes;
    // The expected lines and the expected attribute words come from the same list, so the report
    // and the files are held to the same set. The numbers must be in ascending order, the order in
    // which the run reports.
    for (const int n : c.changed) {
      lines += " HOLDing #" + std::to_string(n) + " for " + shown.at(n) + "\r\n";
      attributes[static_cast<uint32_t>(n)] = kOutgoing | kHold;
    }
    EXPECT_EQ(r.out, kHeader + progress_of({1, 2, 3, 4, 5}) + lines + end_of_scan() +
                         summary(static_cast<int>(c.changed.size())));
    EXPECT_EQ(fs.files(), changed_base(base, attributes, before));
  }
}

TEST_F(JamRunTest, TheDomainIsKeptInTheReportLineAndItsControlBytesShownEscaped) {
  JamBaseFields fields;
  // The domain plays no part in the match, as 250/2.ALL selects both messages. In the report the
  // missing point is put in before the domain, giving 2:250/2.0@fidonet, and byte 0x01 is shown as
  // ^A and 0x1b as ^[.
  fields.messages = {to("2:250/2@fidonet"), to("2:250/2.1@fido\x01net\x1b[2J")};
  put(fields);
  const RunResult r = run({"--no-pause", "250/2.ALL", "/C"});
  EXPECT_EQ(r.out, kHeader + progress_of({1, 2}) + "CRASHing #1 to 2:250/2.0@fidonet\r\n" +
                       "CRASHing #2 to 2:250/2.1@fido^Anet^[[2J\r\n" + end_of_scan() +
                       summary(2));
}

// Messages of several networks: a DADDRESS with a domain is compared with an address's domain
// in any case; one without is matched on zone, net, node and point, said once.
TEST_F(JamRunTest, ADomainSelectsMessagesOfItsNetworkAndThoseThatNameNone) {
  JamBaseFields fields;
  fields.messages = {to("2:250/10@fidonet"), to("21:1/100@fsxnet"), to("2:250/10"),
                     to("21:1/100.5@FSXNET"), to("2:250/10@FidoNet"), to("1:250/10@othernet"),
                     to("2:250/10@fidonet.org")};
  const std::map<int, std::string> shown = {
      {1, "2:250/10.0@fidonet"}, {2, "21:1/100.0@fsxnet"}, {3, "2:250/10.0"},
      {4, "21:1/100.5@FSXNET"},  {5, "2:250/10.0@FidoNet"}, {6, "1:250/10.0@othernet"},
      {7, "2:250/10.0@fidonet.org"}};
  const std::string said =
      "novra: #3 has no domain, so its network cannot be told: addresses with a domain select "
      "such messages on zone, net, node and point alone (binkd's configuration, with "
      "--binkd-config FILE, tells the network of a message to a domain's main zone)\n";
  const struct {
    std::vector<std::string> addresses;
    std::vector<int> changed;
    bool said;
  } cases[] = {
      {{"250/10@fidonet"}, {1, 3, 5}, true},
      {{"2:250/10@FIDONET"}, {1, 3, 5}, true},
      {{"*@fsxnet"}, {2, 3, 4}, true},
      {{"21:1/100.ALL@FSXNET"}, {2, 4}, false},
      {{"21:1/100@fsxnet"}, {2}, false},
      {{"*:*/*.*@othernet"}, {3, 6}, true},
      {{"250/10@fido"}, {3}, true},  // no alias is known without binkd's configuration
      {{"250/10@fidonet.org"}, {3, 7}, true},
      {{"250/10"}, {1, 3, 5, 6, 7}, false},
      {{"250/10@*"}, {1, 3, 5, 6, 7}, false},
      {{"1/100", "*@fsxnet"}, {2, 3, 4}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.addresses[0]);
    fs = MemoryFileSystem();
    put(fields);
    std::vector<std::string> args = {"--no-pause", "-q"};
    args.insert(args.end(), c.addresses.begin(), c.addresses.end());
    args.push_back("/C");
    const RunResult r = run(args);
    std::string lines;
    std::map<uint32_t, uint32_t> attributes;
    for (const int n : c.changed) {
      lines += "CRASHing #" + std::to_string(n) + " to " + shown.at(n) + "\r\n";
      attributes[static_cast<uint32_t>(n)] = kOutgoing | kCrash;
    }
    EXPECT_EQ(r.out, lines + summary(static_cast<int>(c.changed.size())));
    EXPECT_EQ(r.err, c.said ? said : "");
    EXPECT_EQ(fs.files(), changed_base(base, attributes, before));
  }
}

TEST_F(JamRunTest, ADryRunReportsWithoutLockOrWrite) {
  JamBaseFields fields;
  fields.messages = {to("2:250/2"), to("2:250/3"), to("2:250/2")};
  put(fields);
  FaultyFileSystem faulty(fs);
  const RunResult r = run({"--dry-run", "--no-pause", "250/2", "/C"}, &faulty);
  EXPECT_EQ(r.out, kHeader + progress("1") + "CRASHing #1 to 2:250/2.0 (dry run)\r\n" +
                       "CRASHing #3 to 2:250/2.0 (dry run)\r\n" +
                       end_of_scan() +
                       "\r\nMessages modified - 2 (dry run)\r\nElapsed Time      - 00:00:00\r\n");
  // A dry run counts what it would have changed, so its exit code is 2, the same as a real run
  // would give, though no byte was written.
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(fs.files(), before);
  EXPECT_TRUE(fs.writes().empty());
  EXPECT_EQ(faulty.calls(FsCall::kLockFirstByte), 0);
  // Checks the mode of each open as well as the writes: a dry run must not even ask for write
  // access, so it can work on files it may only read.
  for (const OpenRecord& open : faulty.opens()) EXPECT_EQ(open.mode, OpenMode::kRead);
}

// Under the lock the report lines to a file or a pipe are kept and written out 64 KiB at a time;
// a dry run's walk reports the same lines and keeps them the same way: a base of many changes is
// not a console write for each of its lines.
TEST_F(JamRunTest, ADryRunKeepsItsReportLinesForAPipeAsTheRunDoes) {
  JamBaseFields fields;
  for (int i = 0; i < 300; ++i) fields.messages.push_back(to("2:250/2"));
  put(fields);
  int calls[2] = {};
  std::string lines[2];
  for (const bool dry : {false, true}) {
    fs.replace("netmail.jhr", base.jhr);
    FakeConsole console;
    console.be_a_pipe();
    std::vector<std::string> args = {"--jam", "netmail", "--no-pause", "250/2", "/C"};
    if (dry) args.insert(args.begin(), "--dry-run");
    (void)run_whole(fs, args, {.console = &console});
    calls[dry] = console.write_calls();
    lines[dry] = console.out();
  }
  EXPECT_LT(calls[true], 10);
  EXPECT_LE(calls[true], calls[false]);
  EXPECT_NE(lines[true].find("CRASHing #300 to 2:250/2.0 (dry run)\r\n"), std::string::npos);
}

TEST_F(JamRunTest, TheModesOfOutputAndStatus) {
  JamBaseFields fields;
  fields.messages = {to("2:250/2"), to("2:250/2")};
  // The second message is broken so that the quiet run has something to pass over. Its skip line
  // is left out of the quiet output, which is why standard error names #2 there, where other runs
  // give just the count.
  fields.messages[1].bad_signature = true;
  put(fields);
  const RunResult quiet = run({"--quiet", "--plain", "--exit-status", "250/2", "/C"});
  EXPECT_EQ(quiet.out, "CRASHing #1 to 2:250/2.0\n\nMessages modified - 1\n"
                       "Elapsed Time      - 00:00:00\n");
  EXPECT_EQ(quiet.err, "novra: 1 message was passed over: #2\n");
  // Under --exit-status this 1 says that a message was passed over; it is not the count of
  // changes, which happens to be 1 as well. A run that changed two messages and passed none over
  // returns 0.
  EXPECT_EQ(quiet.exit_code, 1);

  // --lock holds its file for the run, beside the base's own lock.
  const RunResult locked = run({"--no-pause", "--lock", "ftn.lock", "-n", "250/2", "/C"});
  EXPECT_EQ(locked.exit_code, 1);
  // The lock file stays on disk after the run; what ends with the run is the lock on it. Testing
  // for the file's existence would therefore not tell whether a run is active.
  EXPECT_TRUE(fs.exists("ftn.lock"));
  EXPECT_FALSE(fs.is_locked("ftn.lock"));
  EXPECT_NE(locked.out.find("CRASHing #1 to 2:250/2.0 (dry run)\r\n"), std::string::npos);

  // The conflict shows up once a message matches, hence the progress text ahead of it. The run
  // then ends without the end of the scan or a summary, and with exit code 0.
  const RunResult conflict = run({"--no-pause", "250/2", "/C/H"});
  EXPECT_EQ(conflict.out, kHeader + progress("1") + "Switch conflict\r\n");
  EXPECT_EQ(conflict.exit_code, 0);
  EXPECT_EQ(fs.writes().size(), 2u);  // the first run's only
}

TEST_F(JamRunTest, AnEmptyIndexFindsNoMessage) {
  // An empty base is told like a folder without messages: the same text, a summary of zero and
  // exit code 0, with nothing on disk changed.
  put({});
  const RunResult r = run({"--no-pause", "250/2", "/C"});
  EXPECT_EQ(r.out, kHeader + kNoFiles + summary(0));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(fs.files(), before);
}

// Another program holds byte 0 of .jhr: NOVRA tries once a clock tick for --lock-wait seconds,
// says so, and gives up having written nothing, or goes on once the holder lets go.
TEST_F(JamRunTest, ALockedBaseIsWaitedForAndNeverBroken) {
  JamBaseFields fields;
  fields.messages = {to("2:250/2"), to("2:250/3")};
  put(fields);
  fs.hold_first_byte("netmail.jhr");
  // The same lock stays held through both passes. They show that the status for a busy lock is 75
  // with and without --exit-status, unlike other failures, whose exit code depends on that option.
  for (const bool for_scripts : {false, true}) {
    SCOPED_TRACE(for_scripts);
    std::vector<std::string> args = {"--no-pause", "--lock-wait", "2", "250/2", "/C"};
    if (for_scripts) args.insert(args.begin(), "--exit-status");
    // Adds the base's arguments by hand and calls run_whole directly, because run() expects the
    // lock to be free afterwards and here the other holder still has it.
    args.insert(args.begin(), {"--jam", "netmail"});
    const RunResult r = run_whole(fs, args);
    // The walk needs no lock, so its progress text appears. The run then stops within the
    // end-of-scan text: 46 bytes of it are shown, with no report line and no summary, since
    // nothing was decided under the lock.
    EXPECT_EQ(r.out, kHeader + progress_of({1, 2}) + end_of_scan().substr(0, 46));
    EXPECT_EQ(r.err,
              "novra: another program holds the lock of netmail.jhr: waiting up to 2 seconds\n"
              "novra: could not lock netmail.jhr within 2 seconds: another program holds it\n");
    EXPECT_EQ(r.exit_code, 75);
    // 2 seconds are 36 ticks: a try at each.
    EXPECT_EQ(r.pauses, std::vector<uint32_t>(36, 1));
    EXPECT_EQ(fs.files(), before);
    EXPECT_TRUE(fs.writes().empty());
  }

  FaultyFileSystem faulty(fs);
  // The holder lets go just before the third try. Two tries fail, each followed by a pause of one
  // tick, and the third succeeds, which is why two pauses are expected. Without --lock-wait the
  // limit told is 60 seconds.
  faulty.add(file_changes_before(FsCall::kLockFirstByte, 3, "netmail.jhr",
                                 [&](const std::string& path) { fs.release_first_byte(path); }));
  const RunResult r = run({"--no-pause", "250/2", "/C"}, &faulty);
  EXPECT_EQ(r.out, kHeader + progress_of({1, 2}) + "CRASHing #1 to 2:250/2.0\r\n" +
                       end_of_scan() + summary(1));
  EXPECT_EQ(r.err,
            "novra: another program holds the lock of netmail.jhr: waiting up to 60 seconds\n");
  EXPECT_EQ(r.pauses, (std::vector<uint32_t>{1, 1}));
  EXPECT_EQ(fs.files(), changed_base(base, {{1, kOutgoing | kCrash}}, before));
  expect_locked_writes(1);
}

// Where a held lock keeps others from reading its byte (Windows), the first read of the base
// header is refused while the tosser holds it: NOVRA waits as for the lock itself, or gives up.
TEST_F(JamRunTest, ABaseHeaderThatCannotBeReadForALockIsWaitedFor) {
  JamBaseFields fields;
  fields.messages = {to("2:250/2")};
  put(fields);
  {
    FaultyFileSystem faulty(fs);
    // The first two reads of .jhr: a later rule counts only the calls the earlier let pass.
    faulty.add(first_fails(FsCall::kRead, SysErr::kLocked, "netmail.jhr"));
    faulty.add(first_fails(FsCall::kRead, SysErr::kLocked, "netmail.jhr"));
    const RunResult r = run({"--no-pause", "250/2", "/C"}, &faulty);
    EXPECT_EQ(r.out, kHeader + progress("1") + "CRASHing #1 to 2:250/2.0\r\n" + end_of_scan() +
                         summary(1));
    EXPECT_EQ(r.err,
              "novra: another program holds the lock of netmail.jhr: waiting up to 60 seconds\n");
    // Two refused reads cost two pauses of one tick, the same pace as waiting for the lock itself.
    EXPECT_EQ(r.pauses, (std::vector<uint32_t>{1, 1}));
    EXPECT_EQ(fs.files(), changed_base(base, {{1, kOutgoing | kCrash}}, before));
  }
  fs = MemoryFileSystem();
  put(fields);
  FaultyFileSystem faulty(fs);
  // This rule refuses each read of the header file, so waiting could never help. With a wait of 0
  // the run gives up at once: no waiting line, no pause to wait out, just the final line.
  faulty.add(fails(FsCall::kRead, SysErr::kLocked, "netmail.jhr"));
  const RunResult r = run({"--no-pause", "--lock-wait", "0", "250/2", "/C"}, &faulty);
  // Unlike a lock found busy after the walk, this one stops the run before the base header is
  // known, so not even a progress text follows the header lines.
  EXPECT_EQ(r.out, kHeader);
  EXPECT_EQ(r.err, "novra: could not lock netmail.jhr within 0 seconds: another program holds it\n");
  EXPECT_EQ(r.exit_code, 75);
  EXPECT_EQ(fs.files(), before);
}

// What another program does between the walk and the lock, and what NOVRA makes of it under the
// lock: each message to change is found again by its number and decided on what it holds then.
TEST_F(JamRunTest, UnderTheLockEachMessageIsReadAndDecidedAgain) {
  JamBaseFields fields;
  fields.messages = {to("2:250/2"), to("2:250/2"), to("2:250/2")};
  // Each row gives the base another program leaves behind just before the lock is taken, and what
  // the run must then report and change. The function takes its fields by value, so every row
  // starts from the same three matching messages.
  const struct {
    const char* name;
    std::function<JamBaseFields(JamBaseFields)> meanwhile;  // the base the other program leaves
    std::string lines;
    std::map<uint32_t, uint32_t> changed;  // of the base left meanwhile
  } cases[] = {
      {"a tosser sent #1 and counted it",
       [](JamBaseFields f) {
         f.messages[0].attribute |= jam::kAttrSent;
         // The other program raises the counter too. The expected files are built from the base it
         // left, so the run must add one to the counter as it reads it under the lock; from 5,
         // raised meanwhile to 6, it must write 7.
         f.mod_counter += 1;
         return f;
       },
       "CRASHing #2 to 2:250/2.0\r\nCRASHing #3 to 2:250/2.0\r\n",
       {{2, kOutgoing | kCrash}, {3, kOutgoing | kCrash}}},
      {"an editor readdressed #2 without counting",
       [](JamBaseFields f) {
         // The counter stays the same here, so an unchanged ModCounter does not prove that the
         // messages are unchanged. The run has to read each message again in any case.
         f.messages[1].destination = "2:250/9";
         return f;
       },
       "CRASHing #1 to 2:250/2.0\r\nCRASHing #3 to 2:250/2.0\r\n",
       {{1, kOutgoing | kCrash}, {3, kOutgoing | kCrash}}},
      {"#1 was deleted and the base packed: the others moved",
       [](JamBaseFields f) {
         f.messages.erase(f.messages.begin());
         // After the erase the former #2 is first in the list; giving it number 2, with a hole at
         // 1, keeps the old numbers while the headers move forward in the file. An offset
         // remembered from the walk would now point into another message.
         f.messages[0].number = 2;
         f.holes = {1};
         f.mod_counter += 1;
         return f;
       },
       "CRASHing #2 to 2:250/2.0\r\nCRASHing #3 to 2:250/2.0\r\n",
       {{2, kOutgoing | kCrash}, {3, kOutgoing | kCrash}}},
      {"the base was renumbered: #3's header now says #1",
       [](JamBaseFields f) {
         // The index still has this message as #3 while its header says #1. The run cannot tell
         // which is right, so it writes nothing there and reports it as replaced, after the lines
         // of the two messages it did change.
         f.messages[2].message_number_field = 1;
         return f;
       },
       "CRASHing #1 to 2:250/2.0\r\nCRASHing #2 to 2:250/2.0\r\n"
       "\r\n\aSkipping #3 replaced while being updated\r\n",
       {{1, kOutgoing | kCrash}, {2, kOutgoing | kCrash}}},
      {"the header file was cut inside #3's header",
       [](JamBaseFields f) {
         // The base is built once to learn where #3's header starts, then again with the cut 40
         // bytes into it, so its fixed part can no longer be read whole. The first two headers lie
         // before the cut and are still changed.
         f.cut_jhr_at = build_jam_base(f).header_offsets.at(3) + 40;
         return f;
       },
       "CRASHing #1 to 2:250/2.0\r\nCRASHing #2 to 2:250/2.0\r\n"
       "\r\n\aSkipping #3 header incomplete\r\n",
       {{1, kOutgoing | kCrash}, {2, kOutgoing | kCrash}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs = MemoryFileSystem();
    put(fields);
    // Built before the run because both the fault and the expected result need it: the fault puts
    // these files in place, and changed_base() then patches the words into this base, not into the
    // one the walk saw.
    const JamBase left = build_jam_base(c.meanwhile(fields));
    FaultyFileSystem faulty(fs);
    // The first request for the lock comes after the walk has chosen its messages, so swapping the
    // files at that moment falls exactly between the choice and the second look.
    faulty.add(file_changes_before(FsCall::kLockFirstByte, 1, "netmail.jhr",
                                   [&](const std::string&) {
                                     fs.add_file("netmail.jhr", left.jhr);
                                     fs.add_file("netmail.jdx", left.jdx);
                                   }));
    const RunResult r = run({"--no-pause", "250/2", "/C"}, &faulty);
    const bool skipped = c.lines.find("Skipping") != std::string::npos;
    EXPECT_EQ(r.out, kHeader + progress_of({1, 2, 3}) + c.lines + end_of_scan() +
                         summary(static_cast<int>(c.changed.size())));
    EXPECT_EQ(r.err, skipped ? "novra: 1 message was passed over\n" : "");
    // The index must end up as the other program left it, since the run does not write to it. The
    // header file needs no entry here, as changed_base() replaces it.
    auto expected = before;
    expected["netmail.jdx"] = left.jdx;
    EXPECT_EQ(fs.files(), changed_base(left, c.changed, expected));
    expect_locked_writes(c.changed.size());
  }
}

// Under the lock the headers are read a run at a time, and each Attribute written is seen by a
// header read afterwards from the same bytes. A hostile base makes it tell: #5's header starts 4
// bytes into #4's, so that #5's MessageNumber is #4's Attribute word (5 in the walk) and its
// subfields, a DADDRESS among them, are made of #4's sender name. Once #4 is CRASHed, #5's
// header says another number: it is passed over as replaced, never decided on the bytes before.
TEST_F(JamRunTest, AHeaderReadUnderTheLockSeesTheAttributeWrittenBeforeIt) {
  constexpr uint32_t kUnsent = jam::kAttrLocal | jam::kAttrPrivate;  // 5: #5's number
  JamBaseFields fields;
  fields.base_msg_num = 4;
  fields.messages = {to("2:250/2", kUnsent), to("2:250/2")};
  // From #5's subfields on (4 bytes into #4's): a subfield of id 19 (the name's DatLen) and no
  // data, then DADDRESS "2:250/2".
  fields.messages[0].from = std::string("\0\0\0\0\x01\0\0\0\x07\0\0\0" "2:250/2", 19);
  const uint32_t four = build_jam_base(fields).header_offsets.at(4);
  const uint32_t five = four + 4;
  fields.messages[1].index_offset = five;
  JamBase hostile = build_jam_base(fields);
  hostile.jhr.replace(five, 4, std::string("JAM\0", 4));
  hostile.jhr.replace(five + jam::kSubfieldLenOffset, 4, std::string("\x17\0\0\0", 4));  // 23
  base = hostile;
  add_jam_base(fs, "netmail", base);
  before = fs.files();

  const RunResult r = run({"--no-pause", "250/2", "/C"});
  EXPECT_EQ(r.out, kHeader + progress_of({4, 5}) +
                       "CRASHing #4 to 2:250/2.0\r\n"
                       "\r\n\aSkipping #5 replaced while being updated\r\n" +
                       end_of_scan() + summary(1));
  EXPECT_EQ(r.err, "novra: 1 message was passed over\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(fs.files(), changed_base(base, {{4, kUnsent | kCrash}}, before));
  expect_locked_writes(1);
}

// A packer writes a new base beside the old one and renames it over the old while NOVRA waits
// for the old one's lock. Under the lock NOVRA finds the base's names standing for other files:
// it opens the new base, walks it afresh and writes only there; the old files, open until then,
// get nothing. A base renamed over at every lock is given up after three openings, nothing
// written, with the status of a lock not had.
TEST_F(JamRunTest, ABaseRenamedOverWhileItsLockIsWaitedForIsOpenedAfresh) {
  JamBaseFields fields;
  fields.messages = {to("2:250/2"), to("2:250/3")};
  JamBaseFields packed;
  packed.messages = {to("2:250/3"), to("2:250/2"), to("2:250/2", kOutgoing | kHold)};
  packed.mod_counter = 7;
  const JamBase left = build_jam_base(packed);
  const auto rename_over = [&](const std::string&) {
    fs.replace("netmail.jhr", left.jhr);
    fs.replace("netmail.jdx", left.jdx);
  };
  const std::string erased = end_of_scan().substr(0, 46);
  const std::string replaced =
      "novra: netmail.jhr was replaced while NOVRA waited for its lock: the new base is read "
      "afresh\n";
  {
    put(fields);
    FaultyFileSystem faulty(fs);
    faulty.add(file_changes_before(FsCall::kLockFirstByte, 1, "netmail.jhr", rename_over));
    const RunResult r = run({"--no-pause", "250/2", "/C"}, &faulty);
    // The clock stands still: the second walk's progress text is not shown again.
    EXPECT_EQ(r.out, kHeader + progress_of({1, 2}) + erased +
                         "CRASHing #2 to 2:250/2.0\r\nCRASHing #3 to 2:250/2.0\r\n" +
                         end_of_scan() + summary(2));
    EXPECT_EQ(r.err, replaced);
    EXPECT_EQ(r.exit_code, 2);
    auto expected = before;
    expected["netmail.jdx"] = left.jdx;
    EXPECT_EQ(fs.files(), changed_base(left, {{2, kOutgoing | kCrash}, {3, kOutgoing | kCrash}},
                                       expected));
    expect_locked_writes(2);
  }
  fs = MemoryFileSystem();
  put(fields);
  FaultyFileSystem faulty(fs);
  faulty.add(file_changes_before(FsCall::kLockFirstByte, 0, "netmail.jhr", rename_over));
  const RunResult r = run({"--no-pause", "--exit-status", "250/2", "/C"}, &faulty);
  EXPECT_EQ(r.out, kHeader + progress_of({1, 2}) + erased + erased + erased);
  EXPECT_EQ(r.err, replaced + replaced +
                       "novra: netmail.jhr was replaced each of 3 times NOVRA had its lock: "
                       "nothing was changed\n");
  EXPECT_EQ(r.exit_code, 75);
  EXPECT_TRUE(fs.writes().empty());
}

// A tosser appends a message (its header to .jhr, then its index record) between NOVRA's open of
// .jhr and that of .jdx: the new record's header is inside .jhr as NOVRA measures it.
TEST_F(JamRunTest, AMessageTossedWhileTheBaseIsOpenedIsReadWhole) {
  JamBaseFields fields;
  fields.messages = {to("2:250/2")};
  put(fields);
  JamBaseFields tossed = fields;
  tossed.messages.push_back(to("2:250/2"));
  tossed.mod_counter += 1;
  // Built from the same first message plus one more, so the bytes up to the old end stand for the
  // file as it was and what follows is the new message's header. That tail alone is appended.
  const JamBase after_toss = build_jam_base(tossed);
  FaultyFileSystem faulty(fs);
  // Tied to the open of the index, by which time the header file is already open. A size taken
  // before this moment would place #2 past the end and pass it over as incomplete; the report must
  // show #2 changed instead.
  faulty.add(file_changes_before(FsCall::kOpen, 1, "netmail.jdx", [&](const std::string&) {
    fs.append("netmail.jhr", std::string_view(after_toss.jhr).substr(base.jhr.size()));
    fs.add_file("netmail.jdx", after_toss.jdx);
  }));
  const RunResult r = run({"--no-pause", "--exit-status", "250/2", "/C"}, &faulty);
  EXPECT_EQ(r.out, kHeader + progress("1") + "CRASHing #1 to 2:250/2.0\r\n" +
                       "CRASHing #2 to 2:250/2.0\r\n" + end_of_scan() + summary(2));
  EXPECT_EQ(r.err, "");
  // Two messages changed, yet the status is 0: with --exit-status the count is not returned, and 0
  // means that all went well.
  EXPECT_EQ(r.exit_code, 0);
}

// The disk fails at the second Attribute write: the run ends with the error report, the first
// change is on disk with its report line, the second neither, ModCounter is not raised, and the
// lock goes with the file.
TEST_F(JamRunTest, ADiskFailingUnderTheLockEndsTheRunWithOnlyWhatIsOnDiskReported) {
  JamBaseFields fields;
  fields.messages = {to("2:250/2"), to("2:250/2"), to("2:250/2")};
  put(fields);
  FaultyFileSystem faulty(fs);
  Fault fault = first_fails(FsCall::kWrite, SysErr::kIo, "netmail.jhr");
  // Lets the first write through and fails the second. The attributes are written in message
  // order, so #1 is on disk and #2 is the one that fails; #3 is never reached.
  fault.nth = 2;
  faulty.add(fault);
  const RunResult r = run({"--no-pause", "--exit-status", "250/2", "/C"}, &faulty);
  // The report gives 1090, the value of kStageMessage, as the place of the failure. No end of scan
  // and no summary follow, because an unexpected failure ends the run at the report.
  EXPECT_EQ(r.out, kHeader + progress("1") + "CRASHing #1 to 2:250/2.0\r\n" +
                       error_report("25", "1090"));
  EXPECT_EQ(r.exit_code, 74);
  // The expected bytes are patched by hand because changed_base() would also raise the ModCounter,
  // and here the run ends before that write.
  std::string jhr = base.jhr;
  jhr.replace(base.header_offsets.at(1) + jam::kAttributeOffset, 4,
              jam::word_bytes(kOutgoing | kCrash));
  EXPECT_EQ(fs.file("netmail.jhr"), jhr);
  EXPECT_EQ(fs.file("netmail.jdx"), base.jdx);
}

// A failing disk ends the run as DOS's critical error did (the report on standard output); the
// line after it on standard error names the base's file the failing call was on.
TEST_F(JamRunTest, AFailingDiskIsToldWithTheBasesFile) {
  JamBaseFields fields;
  fields.messages = {to("2:250/2"), to("2:250/2")};
  const std::string none_after = "; no message after the last report line was changed";
  const std::string check = "; check the disk (dmesg), then run again\n";
  const struct {
    const char* name;
    Fault fault;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"the headers not read", first_fails(FsCall::kRead, SysErr::kIo, "netmail.jhr"),
       {"250/2", "/C"},
       "novra: error 57: the disk failed (I/O error) while the JAM base's file netmail.jhr was "
       "read" + none_after + check},
      {"the index not read", first_fails(FsCall::kRead, SysErr::kIo, "netmail.jdx"),
       {"250/2", "/C"},
       "novra: error 57: the disk failed (I/O error) while the JAM base's file netmail.jdx was "
       "read" + none_after + check},
      {"an Attribute not written", first_fails(FsCall::kWrite, SysErr::kIo, "netmail.jhr"),
       {"250/2", "/C"},
       "novra: error 25: the disk failed (I/O error) while the JAM base's file netmail.jhr was "
       "written: the Attribute word or the ModCounter written last may or may not hold the new "
       "bits" + none_after + check},
      {"the index not read for a listing", first_fails(FsCall::kRead, SysErr::kIo, "netmail.jdx"),
       {"--list"},
       "novra: error 57: the disk failed (I/O error) while the JAM base's file netmail.jdx was "
       "read" + none_after + check},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs = MemoryFileSystem();
    put(fields);
    FaultyFileSystem faulty(fs);
    faulty.add(c.fault);
    std::vector<std::string> args = {"--no-pause", "--exit-status"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = run(args, &faulty);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.exit_code, 74);
  }
}

// A signal that comes under the lock ends the run at the next message: the one being written is
// finished, no other is changed, the ModCounter tells of the ones that were, the lock is let go
// and their lines are out before the signal goes through.
TEST_F(JamRunTest, ASignalUnderTheLockEndsTheRunAtTheNextMessage) {
  JamBaseFields fields;
  fields.messages = {to("2:250/2"), to("2:250/2"), to("2:250/2")};
  put(fields);
  FaultyFileSystem faulty(fs);
  FakeSignals signals;
  faulty.add(file_changes_before(FsCall::kWrite, 2, "netmail.jhr",
                                 [&](const std::string&) { signals.arrive(); }));
  FakeConsole console;
  console.be_a_pipe();
  std::string out_at_end;
  std::map<std::string, std::string> files_at_end;
  bool locked_at_end = true;
  signals.on_release([&] {
    if (!signals.waiting()) return;
    out_at_end = console.out();
    files_at_end = fs.files();
    locked_at_end = fs.first_byte_locked("netmail.jhr");
  });
  (void)run_whole(faulty, {"--jam", "netmail", "--no-pause", "--plain", "250/2", "/C"},
                  {.console = &console, .signals = &signals});
  EXPECT_EQ(signals.ended(), 1);
  EXPECT_FALSE(locked_at_end);
  EXPECT_TRUE(out_at_end.ends_with("CRASHing #1 to 2:250/2.0\nCRASHing #2 to 2:250/2.0\n"))
      << out_at_end;
  EXPECT_EQ(files_at_end,
            changed_base(base, {{1, kOutgoing | kCrash}, {2, kOutgoing | kCrash}}, before));
}

// The ModCounter write fails after a change was written: the change stays and is reported, the
// counter is as it was, and standard error says what that means to other programs. For a script
// that is a write error; the DOS exit code stays the count of changes.
TEST_F(JamRunTest, AModCounterThatCannotBeWrittenIsAWriteErrorForScripts) {
  JamBaseFields fields;
  fields.messages = {to("2:250/2")};
  put(fields);
  // Again built by hand: the new attribute is in place while the counter keeps its old value. The
  // change is not taken back when the counter cannot be written.
  std::string jhr = base.jhr;
  jhr.replace(base.header_offsets.at(1) + jam::kAttributeOffset, 4,
              jam::word_bytes(kOutgoing | kCrash));
  const std::string told =
      "novra: the changes are written, but the ModCounter of netmail.jhr could not be raised: "
      "readers that cache the base by its ModCounter may not see the changes until it next "
      "changes\n";
  const struct {
    std::vector<std::string> options;
    int exit_code;
  } cases[] = {{{"--exit-status"}, 74}, {{}, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exit_code);
    // Puts the original header file back, because the previous case left its change in it. Without
    // this the second case would start from a message that already has Crash.
    fs.replace("netmail.jhr", base.jhr);
    FaultyFileSystem faulty(fs);
    Fault fault = first_fails(FsCall::kWrite, SysErr::kNoSpace, "netmail.jhr");
    fault.nth = 2;  // the Attribute word goes first, ModCounter last
    faulty.add(fault);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--no-pause", "250/2", "/C"});
    const RunResult r = run(args, &faulty);
    EXPECT_EQ(r.out, kHeader + progress("1") + "CRASHing #1 to 2:250/2.0\r\n" + end_of_scan() +
                         summary(1));
    EXPECT_EQ(r.err, told);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(fs.file("netmail.jhr"), jhr);
    EXPECT_EQ(fs.file("netmail.jdx"), base.jdx);
  }
}

// A broken or hostile message header: its skip line, and the next message changed as ever.
TEST_F(JamRunTest, ABrokenHeaderIsPassedOverWithItsReason) {
  // Eight characters and 120 more make 128, over the limit of 100. The reason line is expected to
  // show the first 100 and no more, so a huge address cannot flood the console.
  const std::string long_address = "2:250/2@" + std::string(120, 'x');
  // Builds a subfield as an eight-byte head, with the id at byte 0 and the length at byte 4,
  // followed by the data. The length is a separate argument so that it can disagree with the data:
  // 1000 with a single "x" claims bytes that are not there.
  const auto subfield = [](uint16_t id, uint32_t length, std::string data) {
    std::string bytes(8, '\0');
    bytes[0] = static_cast<char>(id);
    bytes.replace(4, 4, jam::word_bytes(length));
    return bytes + data;
  };
  // Each row damages one thing and names the reason expected for it. A SubfieldLen of 0xFFFFFF00
  // also checks the arithmetic: added to an offset of 0x100 or more in 32 bits it would wrap round
  // to a small number and seem to fit. The split literal keeps the digit 2 out of the escape
  // before it.
  const struct {
    const char* name;
    std::function<void(JamMessageFields&)> broken;
    std::string reason;
  } cases[] = {
      {"no signature", [](JamMessageFields& m) { m.bad_signature = true; },
       " no header signature"},
      {"index past the end", [](JamMessageFields& m) { m.index_offset = 0x7FFFFFF0; },
       " header incomplete"},
      {"index inside the base header", [](JamMessageFields& m) { m.index_offset = 8; },
       " header offset bad"},
      {"SubfieldLen past the end", [](JamMessageFields& m) { m.subfield_len = 0xFFFFFF00; },
       " subfields incomplete"},
      {"DatLen past the subfields",
       [&](JamMessageFields& m) { m.extra_subfields = subfield(6, 1000, "x"); },
       " subfield incomplete"},
      {"no destination", [](JamMessageFields& m) { m.destination.reset(); }, " no destination"},
      {"two destinations",
       [&](JamMessageFields& m) { m.extra_subfields = subfield(1, 7, "2:250/3"); },
       " two destinations"},
      {"a destination over 100 bytes", [&](JamMessageFields& m) { m.destination = long_address; },
       " destination too long (" + long_address.substr(0, 100) + ")"},
      {"control bytes in the destination",
       [](JamMessageFields& m) { m.destination = "2:250/\x01\x1b" "2"; },
       " destination malformed (2:250/^A^[2)"},
      {"a number that is not the index's",
       [](JamMessageFields& m) { m.message_number_field = 9; },
       " index and header numbers differ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs = MemoryFileSystem();
    JamBaseFields fields;
    fields.messages = {to("2:250/2"), to("2:250/2")};
    // Damages the first of two matching messages and leaves the second alone, so each case also
    // shows that the walk finds its way to the next message whatever the broken header claims.
    c.broken(fields.messages[0]);
    put(fields);
    const RunResult r = run({"--no-pause", "--exit-status", "250/2", "/C"});
    EXPECT_EQ(r.out, kHeader + progress("1") + skipping("1", c.reason) +
                         "CRASHing #2 to 2:250/2.0\r\n" + end_of_scan() + summary(1));
    EXPECT_EQ(r.err, "novra: 1 message was passed over\n");
    EXPECT_EQ(r.exit_code, 1);
    // The broken message must come back byte for byte, and the counter goes up once, for #2.
    EXPECT_EQ(fs.files(), changed_base(base, {{2, kOutgoing | kCrash}}, before));
    expect_locked_writes(1);
  }
}

// A base that cannot be scanned at all: one line on standard error, no message found, nothing
// written.
// A base on a real folder whose headers take several of the windows the changes are written
// through (the platform's own writes in place): every change lands in its Attribute word, the
// headers across a window's end among them, and nothing else of any file differs.
TEST(JamRealBase, ABaseOfSeveralWindowsIsChangedByteForByte) {
  // Numbers divisible by 5 are sent and those divisible by 3 go elsewhere, which leaves 4000 - 800
  // - 1333 + 266 = 2133 messages to change. The two patterns mix changed and unchanged headers all
  // through the file.
  constexpr uint32_t kMessages = 4000;
  JamBaseFields fields;
  std::map<uint32_t, uint32_t> changed;
  std::string reports;
  for (uint32_t number = 1; number <= kMessages; ++number) {
    const bool sent = number % 5 == 0;
    const bool elsewhere = number % 3 == 0;
    // The unsent messages start with Hold, those for the other node included. A write that hit a
    // neighbour's word would therefore leave Crash where Hold is expected, and the comparison
    // would show it.
    JamMessageFields m = to(elsewhere ? "2:250/3" : "2:250/2",
                            sent ? kOutgoing | jam::kAttrSent : kOutgoing | kHold);
    // Subjects of 0 to 96 bytes keep the headers from repeating at one fixed distance, so
    // attribute words fall at many positions relative to a window's edge.
    m.subject = std::string(number % 97, 's');  // headers of many sizes, at every offset
    fields.messages.push_back(m);
    if (sent || elsewhere) continue;
    changed[number] = kOutgoing | kCrash;
    reports += "CRASHing #" + std::to_string(number) + " to 2:250/2.0\r\n";
  }
  const JamBase base = build_jam_base(fields);
  // Guards the purpose of the test: the base must exceed 524288 bytes. If the built headers became
  // smaller, the run might still pass without crossing enough windows, so the test stops here
  // instead.
  ASSERT_GT(base.jhr.size(), 2u * 256 * 1024);
  TempDir dir;
  write_jam_base(dir, "netmail", base);
  const auto before = dir.files();
  const std::unique_ptr<FileSystem> native = native_file_system(dir.path());
  const RunResult r = run_whole(*native, {"--jam", "netmail", "250/2", "/C"});
  EXPECT_EQ(r.out, kHeader + progress("1") + reports + end_of_scan() +
                       summary(static_cast<int>(changed.size())));
  // The 2133 changes are more than an exit code can carry, so it is capped at 255, while the
  // summary still gives the full count.
  EXPECT_EQ(r.exit_code, 255);
  const auto after = dir.files();
  const auto want = changed_base(base, changed, before);
  // Equal sizes rule out an extra file left in the folder; the loop after it then finds each
  // expected name and compares its bytes.
  ASSERT_EQ(after.size(), want.size());
  for (const auto& [name, bytes] : want) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(after.at(name) == bytes);  // compared whole: a base is not printed
  }
}

TEST_F(JamRunTest, ABrokenBaseIsOneClearError) {
  JamBaseFields good;
  good.messages = {to("2:250/2"), to("2:250/2")};
  // Each setup fills an empty file system by itself, so put() is not used and the snapshot is
  // taken after the setup has run. The text in err is the part between the program's name and the
  // line end.
  const struct {
    const char* name;
    std::function<void(MemoryFileSystem&)> setup;
    std::string err;
  } cases[] = {
      {"no base at all", [](MemoryFileSystem& files) { files.add_folder("other"); },
       "cannot use the JAM base file netmail.jhr: it does not exist; no message is read"},
      {"no index",
       [&](MemoryFileSystem& files) {
         add_jam_base(files, "netmail", build_jam_base(good));
         // The base is built whole and then loses its index, so the missing index is the one thing
         // wrong and the message must name .jdx, not .jhr.
         files.remove("netmail.jdx");
       },
       "cannot use the JAM base file netmail.jdx: it does not exist; no message is read"},
      {"a header file shorter than its base header",
       [&](MemoryFileSystem& files) {
         JamBaseFields f = good;
         // A cut at 1000 bytes falls inside the base header, so the file exists and opens but
         // cannot be recognised as a base.
         f.cut_jhr_at = 1000;
         add_jam_base(files, "netmail", build_jam_base(f));
       },
       "cannot use the JAM base file netmail.jhr: base header incomplete; no message is read"},
      {"no signature",
       [&](MemoryFileSystem& files) {
         JamBaseFields f = good;
         f.bad_base_signature = true;
         add_jam_base(files, "netmail", build_jam_base(f));
       },
       "cannot use the JAM base file netmail.jhr: no JAM signature; no message is read"},
      {"a read-only header file",
       [&](MemoryFileSystem& files) {
         const JamBase b = build_jam_base(good);
         add_jam_base(files, "netmail", b);
         // Adds the same bytes again without the owner's write permission. The run must refuse
         // such a base at the start, before it reads or reports any message it could not change
         // later.
         files.add_file("netmail.jhr", b.jhr, /*owner_writable=*/false);
       },
       "cannot use the JAM base file netmail.jhr: it is read-only (its owner write bit is "
       "clear); no message is read"},
      {"a folder in its place",
       [&](MemoryFileSystem& files) {
         add_jam_base(files, "netmail", build_jam_base(good));
         // The file has to go before a folder can take its name.
         files.remove("netmail.jhr");
         files.add_folder("netmail.jhr");
       },
       "cannot use the JAM base file netmail.jhr: it is a folder; no message is read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool for_scripts : {false, true}) {
      fs = MemoryFileSystem();
      c.setup(fs);
      before = fs.files();
      std::vector<std::string> args = {"--no-pause", "250/2", "/C"};
      if (for_scripts) args.insert(args.begin(), "--exit-status");
      const RunResult r = run(args);
      EXPECT_EQ(r.out, kHeader + kNoFiles + summary(0));
      EXPECT_EQ(r.err, "novra: " + c.err + "\n");
      // Without --exit-status the exit code is 0, as for an empty base, so standard error is the
      // one place that tells the two apart. A script that asks for the status gets 78.
      EXPECT_EQ(r.exit_code, for_scripts ? 78 : 0);
      EXPECT_EQ(fs.files(), before);
      EXPECT_TRUE(fs.writes().empty());
    }
  }
}

TEST(JamChoice, ABaseIsNamedByJamNetmailOrNovraCfg) {
  JamBaseFields fields;
  fields.messages = {to("2:250/2")};
  const JamBase base = build_jam_base(fields);
  const struct {
    const char* name;
    std::string config;  // NOVRA.CFG, when there is one
    bool folder_too;     // a netmail folder of the base's name beside it
    std::vector<std::string> args;
    std::string shown;  // empty: the folder is scanned
  } cases[] = {
      {"--jam BASE", "", false, {"--jam", "spool/netmail"}, "spool/netmail"},
      {"--jam BASE.jhr", "", false, {"--jam", "spool/netmail.jhr"}, "spool/netmail"},
      {"--jam BASE.JHR", "", false, {"--jam", "spool/netmail.JHR"}, "spool/netmail"},
      // The base with any of its four files' extensions.
      {"--jam BASE.jdx", "", false, {"--jam", "spool/netmail.jdx"}, "spool/netmail"},
      {"--jam BASE.JDT", "", false, {"--jam", "spool/netmail.JDT"}, "spool/netmail"},
      {"--jam BASE.Jlr", "", false, {"--jam", "spool/netmail.Jlr"}, "spool/netmail"},
      {"--netmail BASE", "", false, {"--netmail", "spool/netmail"}, "spool/netmail"},
      {"NOVRA.CFG", "spool\\netmail\r\n", false, {}, "spool\\netmail"},
      {"a folder of that name wins", "spool\\netmail\r\n", true, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    add_jam_base(fs, "spool/netmail", base);
    if (!c.config.empty()) fs.add_file("NOVRA.CFG", c.config);
    if (c.folder_too) fs.add_folder("spool/netmail");
    std::vector<std::string> args = {"--no-pause"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"250/2", "/C"});
    const RunResult r = run_whole(fs, args);
    if (c.shown.empty()) {
      EXPECT_EQ(r.out, header_lines("spool\\netmail\\") + kNoFiles + summary(0));
      EXPECT_EQ(fs.file("spool/netmail.jhr"), base.jhr);
    } else {
      EXPECT_EQ(r.out, jam_header_lines(c.shown) + progress("1") + "CRASHing #1 to 2:250/2.0\r\n" +
                           end_of_scan() + summary(1));
      EXPECT_EQ(fs.file("spool/netmail.jhr"), changed_base(base, {{1, kOutgoing | kCrash}}, {})
                                                  .at("netmail.jhr"));
    }
  }
  MemoryFileSystem fs;
  const RunResult both = run_whole(fs, {"--jam", "a", "--netmail", "b", "250/2", "/C"});
  EXPECT_EQ(both.err, "novra: --jam cannot go with --config or --netmail (see novra --help)\n");
  EXPECT_EQ(both.exit_code, 64);
}

// FTN masks select in a base what their ALL forms select.
TEST_F(JamRunTest, EachMaskChangesWhatItsAllFormChanges) {
  JamBaseFields fields;
  fields.messages = {to("2:250/2"), to("2:250/2.5"), to("2:250/3"), to("1:250/2"),
                     to("2:251/2")};
  const struct {
    std::vector<std::string> mask;
    std::vector<std::string> all_form;
  } cases[] = {
      {{"2:250/*"}, {"2:250/ALL"}},   {{"250/*"}, {"250/ALL"}},   {{"250/2.*"}, {"250/2.ALL"}},
      {{"2:*/*.*"}, {"2:*/ALL"}},     {{"*:*/*.*"}, {"*/ALL"}},   {{"*:*/ALL"}, {"*/ALL"}},
      {{"251/9", "250/*"}, {"251/9", "250/ALL"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask.back());
    const auto with = [&](const std::vector<std::string>& addresses) {
      fs = MemoryFileSystem();
      put(fields);
      std::vector<std::string> args = {"--no-pause"};
      args.insert(args.end(), addresses.begin(), addresses.end());
      args.push_back("/H");
      RunResult r = run(args);
      return std::make_pair(r, fs.files());
    };
    const auto [all, all_files] = with(c.all_form);
    const auto [masked, masked_files] = with(c.mask);
    EXPECT_EQ(masked.out, all.out);
    EXPECT_EQ(masked.err, all.err);
    EXPECT_EQ(masked.exit_code, all.exit_code);
    EXPECT_GT(masked.exit_code, 0);
    EXPECT_EQ(masked_files, all_files);
  }
}

// A DADDRESS is the tosser's text of four numbers: point 0 and leading zeros name the node
// itself, which 250/10 selects; the report line shows the numbers.
TEST_F(JamRunTest, DestinationsWrittenAnotherWayAreTheSameNode) {
  JamBaseFields fields;
  fields.messages = {to("2:250/10.0"), to("2:250/10.00"), to("2:0250/10"), to("2:250/010"),
                     to("02:250/10"),  to("2:250/10.05"), to("2:250/10.5"), to("2:250/1O")};
  put(fields);
  const RunResult r = run({"--no-pause", "250/10", "/C"});
  std::string lines;
  for (int n = 1; n <= 5; ++n) lines += "CRASHing #" + std::to_string(n) + " to 2:250/10.0\r\n";
  // The walk says its skip lines; the report lines follow the writes under the lock.
  EXPECT_EQ(r.out, kHeader + progress("1") + skipping("8", " destination malformed (2:250/1O)") +
                       lines + end_of_scan() + summary(5));
  EXPECT_EQ(r.err, "novra: 1 message was passed over\n");
  std::map<uint32_t, uint32_t> crashed;
  for (uint32_t n = 1; n <= 5; ++n) crashed[n] = kOutgoing | kCrash;
  EXPECT_EQ(fs.files(), changed_base(base, crashed, before));
  // The points, 5 however written, are the node's points.
  fs = MemoryFileSystem();
  put(fields);
  EXPECT_EQ(run({"--no-pause", "-q", "2:250/10.5", "/H"}).out,
            " HOLDing #6 for 2:250/10.5\r\n HOLDing #7 for 2:250/10.5\r\n" + summary(2));
}

// A DELETED message is passed over without a line, whatever its subfields hold.
TEST_F(JamRunTest, ADeletedMessageIsPassedOverSilentlyWhateverItsSubfields) {
  JamBaseFields fields;
  fields.messages = {to("2:250/10"), to("2:250/10"), to("2:250/10"), to("2:250/10")};
  fields.messages[0].deleted = true;
  fields.messages[0].subfield_len = 1u << 30;  // past the end of .jhr
  fields.messages[1].deleted = true;
  fields.messages[1].subfield_len = 5 * 1024 * 1024;  // past what NOVRA reads of a header
  fields.messages[2].deleted = true;
  fields.messages[2].destination = std::nullopt;
  put(fields);
  const RunResult r = run({"--no-pause", "--exit-status", "250/10", "/C"});
  EXPECT_EQ(r.out, kHeader + progress("1") + "CRASHing #4 to 2:250/10.0\r\n" + end_of_scan() +
                       summary(1));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
}

// A folder given to --jam is a folder of *.MSG messages, which --netmail scans: said so.
TEST(JamChoice, AFolderGivenToJamIsToldToUseNetmail) {
  MemoryFileSystem fs;
  fs.add_file("spool/netmail/1.MSG", "");
  const RunResult r = run_whole(fs, {"--no-pause", "--exit-status", "--jam", "spool/netmail",
                                     "250/2", "/C"});
  EXPECT_EQ(r.out, jam_header_lines("spool/netmail") + kNoFiles + summary(0));
  EXPECT_EQ(r.err,
            "novra: --jam spool/netmail names a folder, not a JAM base: to scan its *.MSG "
            "messages, use --netmail spool/netmail\n"
            "novra: cannot use the JAM base file spool/netmail.jhr: it does not exist; no message "
            "is read\n");
  EXPECT_EQ(r.exit_code, 78);
  // A base beside a folder of its name is the base, without a word.
  JamBaseFields fields;
  fields.messages = {to("2:250/2")};
  add_jam_base(fs, "spool/netmail", build_jam_base(fields));
  const RunResult base = run_whole(fs, {"--no-pause", "-q", "--jam", "spool/netmail", "250/2", "/C"});
  EXPECT_EQ(base.out, "CRASHing #1 to 2:250/2.0\r\n" + summary(1));
  EXPECT_EQ(base.err, "");
}

// A JAM run's second title line says it works on JAM messages, an outbound run's that it works
// on packed mail node by node, and its summary counts nodes; a folder run keeps the DOS bytes.
TEST(Titles, EachStoreNamesWhatItChangesAndCounts) {
  JamBaseFields fields;
  fields.messages = {to("2:250/2")};
  MemoryFileSystem fs;
  add_jam_base(fs, "netmail", build_jam_base(fields));
  fs.add_file("outb/00fa0002.out", "");
  fs.add_file("1.MSG", "");
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string second;
    std::string count;
  } cases[] = {
      {"a folder", {"--netmail", "none"}, "Sets or strips Crash and Hold on unsent *.MSG messages",
       "Messages modified - 0"},
      {"a JAM base", {"--jam", "netmail", "--dry-run"},
       "Sets or strips Crash and Hold on unsent JAM messages", "Messages modified - 1 (dry run)"},
      {"the outbound", {"--outbound", "outb", "--zone", "2", "--dry-run"},
       "Sets or strips Crash and Hold on packed outbound mail, node by node",
       "Nodes modified    - 1 (dry run)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--plain", "--no-pause", "250/2", "/C"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = run_whole(fs, args);
    EXPECT_TRUE(r.out.starts_with("NOVRA 1.0 - Crash/Hold flags for FidoNet netmail\n\n" +
                                  c.second + "\n\nScanning "))
        << r.out;
    EXPECT_TRUE(r.out.ends_with("\n\n" + c.count + "\nElapsed Time      - 00:00:00\n")) << r.out;
  }
}

}  // namespace
}  // namespace novra
