// The listings of the netmail stores, in memory: a folder of *.MSG files and a JAM base, each
// destination's unsent messages, their bytes, their flavours, the files their attaches name and
// the age of the oldest, sorted as the outbound's listing, for people and --plain. A listing
// opens nothing for writing, takes no lock and changes no byte; the files an attach names are
// looked at only beside the message, never through a link.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/stored_list.h"
#include "base/calendar.h"
#include "jam/format.h"
#include "netmail/date_written.h"
#include "netmail/header.h"
#include "support/faulty_file_system.h"
#include "support/jam_base.h"
#include "support/memory_file_system.h"
#include "support/messages.h"
#include "support/whole_run.h"

namespace novra {
namespace {

constexpr uint16_t kLocal = 0x0100;
constexpr uint16_t kCrash = 0x0002;
constexpr uint16_t kRecd = 0x0004;
constexpr uint16_t kSent = 0x0008;
constexpr uint16_t kFileAttach = 0x0010;
constexpr uint16_t kHold = 0x0200;

// Noon of 25 Dec 2026, UTC; the fake clock's time of day is noon, so the local time is UTC.
constexpr int64_t kNow = days_from_civil({2026, 12, 25}) * 86400 + 12 * 3600;

// A message written at `date` (the DateTime field's text), to `net`/`node`, with `attr`.
std::string message(int net, int node, uint16_t attr, std::string_view date,
                    std::string text = "Hello\r") {
  std::string m = make_message({.net = net, .node = node, .attr = attr, .text = std::move(text)});
  std::string field(kDateTimeSize, '\0');
  field.replace(0, date.size(), date);
  return m.replace(144, field.size(), field);
}

// A file attach whose subject names `files`.
std::string attach(int net, int node, std::string_view files, std::string_view date) {
  std::string m = message(net, node, kLocal | kFileAttach, date);
  std::string subject(72, '\0');
  subject.replace(0, files.size(), files);
  return m.replace(kSubjectOffset, subject.size(), subject);
}

// Everything a listing must leave as it was: every file, no write, no open for writing, no
// lock, nothing left open.
class ReadOnly {
 public:
  explicit ReadOnly(MemoryFileSystem& fs) : fs_(fs), before_(fs.files()) {}
  void check() const {
    EXPECT_EQ(fs_.files(), before_);
    EXPECT_TRUE(fs_.writes().empty());
    EXPECT_TRUE(fs_.opened_for_writing().empty());
    EXPECT_EQ(fs_.open_handles(), 0);
  }

 private:
  MemoryFileSystem& fs_;
  std::map<std::string, std::string> before_;
};

RunResult list(MemoryFileSystem& fs, std::vector<std::string> args, FileSystem* files = nullptr,
               LocalTime time = {12, 0, 0, 0}) {
  const ReadOnly read_only(fs);
  args.push_back("--list");
  FakeClock clock(0, time);
  clock.set_unix_time(kNow);
  const RunResult r = run_whole(files != nullptr ? *files : fs, args, {.clock = &clock});
  read_only.check();
  return r;
}

// The zone's offset is the time of day less UTC's, across midnight either way, in quarters of an
// hour (a clock read a moment apart).
TEST(LocalNow, TheOffsetFromTheTimeOfDay) {
  const int64_t midnight = days_from_civil({2026, 12, 25}) * 86400;
  struct Case {
    int64_t utc;
    LocalTime local;
    int64_t offset;
  } cases[] = {
      {midnight + 12 * 3600, {12, 0, 0, 0}, 0},
      {midnight + 23 * 3600 + 1800, {1, 30, 1, 0}, 2 * 3600},
      {midnight + 1800, {22, 30, 0, 0}, -2 * 3600},
      {midnight + 3600, {6, 45, 0, 0}, 5 * 3600 + 2700},
      {midnight + 12 * 3600, {1, 0, 0, 0}, 13 * 3600},   // New Zealand's summer
      {midnight + 12 * 3600, {1, 0, 1, 0}, 13 * 3600},
      {midnight + 12 * 3600, {1, 15, 0, 0}, -(10 * 3600 + 2700)},
      {midnight + 12 * 3600, {2, 0, 0, 0}, -10 * 3600},  // Hawaii
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    FakeClock clock(0, c.local);
    clock.set_unix_time(c.utc);
    EXPECT_EQ(local_now(clock), c.utc + c.offset);
  }
}

class FolderListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs.add_file("net/1.MSG", message(250, 10, kLocal | kCrash, "23 Dec 26  12:00:00"));
    fs.add_file("net/2.msg", message(250, 10, kLocal | kHold, "24 Dec 26  10:30:00"));
    fs.add_file("net/3.MSG", message(250, 10, kLocal | kSent, "01 Jan 20  00:00:00"));
    fs.add_file("net/4.MSG", message(250, 10, kRecd, "01 Jan 20  00:00:00"));
    fs.add_file("net/5.MSG", make_point_message({.net = 250, .node = 10, .attr = kLocal}, "5"));
    fs.add_file("net/6.MSG", message(1, 1, kLocal | kCrash | kHold, "Fri 25 Dec 26 11:00",
                                     "\x01INTL 3:1/1 2:250/1\rHello\r"));
    fs.add_file("net/7.MSG", message(251, 1, kLocal, "garbage"));
    fs.add_file("net/0.MSG", message(250, 10, kLocal, "01 Jan 20  00:00:00"));
    fs.add_file("net/READ.ME", message(250, 10, kLocal, "01 Jan 20  00:00:00"));
    fs.add_folder("net/8.MSG");
    fs.add_link("net/9.MSG", "net/1.MSG");
  }

  RunResult list_net(std::vector<std::string> args) {
    args.insert(args.begin(), {"--netmail", "net"});
    return list(fs, args);
  }

  MemoryFileSystem fs;
  std::string size(const std::string& path) { return std::to_string(fs.files().at(path).size()); }
};

// Sent and received messages wait for no one; a file that is no message (a number not above 0,
// no .MSG, a folder, a link) is none. A message without INTL is in no zone without --zone, and
// the zoneless come first.
TEST_F(FolderListTest, ColumnsForPeople) {
  const std::string node_bytes =
      std::to_string(fs.files().at("net/1.MSG").size() + fs.files().at("net/2.msg").size());
  const RunResult r = list_net({});
  EXPECT_EQ(r.out,
            "address            messages      bytes crash  hold normal direct files        bytes  oldest\r\n"
            "250/10.0                  2 " + std::string(10 - node_bytes.size(), ' ') + node_bytes +
            "     1     1      0      0     0            0   2d00h\r\n"
            "250/10.5                  1 " + std::string(10 - size("net/5.MSG").size(), ' ') +
            size("net/5.MSG") + "     0     0      1      0     0            0   2d00h\r\n"
            "251/1.0                   1 " + std::string(10 - size("net/7.MSG").size(), ' ') +
            size("net/7.MSG") + "     0     0      1      0     0            0       -\r\n"
            "3:1/1.0                   1 " + std::string(10 - size("net/6.MSG").size(), ' ') +
            size("net/6.MSG") + "     1     1      0      0     0            0   1h00m\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
}

// --zone N is the zone of a message without INTL, for the patterns and the address shown.
TEST_F(FolderListTest, PlainWithTheZoneAndPatterns) {
  const RunResult r = list_net({"--zone", "2", "--plain", "2:250/ALL", "3:*/*"});
  EXPECT_EQ(r.out,
            "#address\tmessages\tmessage-bytes\tcrash\thold\tnormal\tdirect\tfiles\tfile-bytes\t"
            "oldest-seconds\n"
            "2:250/10.0\t2\t" +
                std::to_string(fs.files().at("net/1.MSG").size() +
                               fs.files().at("net/2.msg").size()) +
                "\t1\t1\t0\t0\t0\t0\t172800\n"
                "2:250/10.5\t1\t" + size("net/5.MSG") + "\t0\t0\t1\t0\t0\t0\t172800\n"
                "3:1/1.0\t1\t" + size("net/6.MSG") + "\t1\t1\t0\t0\t0\t0\t3600\n");
  EXPECT_EQ(r.err, "");
}

// The time of day ahead of UTC by an hour: the dates are the writer's local time, so the age
// is an hour more than the UTC clock alone would tell.
TEST_F(FolderListTest, TheAgeIsOnTheLocalClock) {
  const RunResult r = list(fs, {"--netmail", "net", "--plain", "3:1/1"}, nullptr, {13, 0, 0, 0});
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1),
            "3:1/1.0\t1\t" + size("net/6.MSG") + "\t1\t1\t0\t0\t0\t0\t7200\n");
}

// A subject may name any path: only a plain name is looked up, in the message's own folder, and
// never through a link, so a listing run as root tells nothing of files elsewhere. Every name is
// counted as a file.
TEST_F(FolderListTest, AttachedFilesAreLookedAtOnlyBesideTheMessage) {
  fs.add_file("net/a.zip", std::string(1000, 'a'));
  fs.add_file("net/b.zip", std::string(30, 'b'));
  fs.add_file("secret", std::string(777, 's'));
  fs.add_file("net/sub/inner.zip", std::string(55, 'i'));
  fs.add_link("net/link.zip", "secret");
  fs.add_file("net/20.MSG",
              attach(260, 1, "a.zip none.zip ../secret /secret", "25 Dec 26  11:59:00"));
  fs.add_file("net/21.MSG", attach(260, 1, "b.zip link.zip sub/inner.zip ..\\secret C:secret",
                                   "25 Dec 26  11:59:30"));
  fs.add_file("net/22.MSG", attach(260, 2, "", "25 Dec 26  11:59:00"));
  const RunResult r = list_net({"--plain", "260/ALL"});
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1),
            "260/1.0\t2\t" +
                std::to_string(fs.files().at("net/20.MSG").size() +
                               fs.files().at("net/21.MSG").size()) +
                "\t0\t0\t2\t0\t9\t1030\t60\n"
                "260/2.0\t1\t" + size("net/22.MSG") + "\t0\t0\t1\t0\t0\t0\t60\n");
}

// A header cut short and a TOPT line without its end cannot be listed: said once, with how many.
TEST_F(FolderListTest, UnreadableMessagesAreCounted) {
  fs.add_file("net/30.MSG", std::string(100, 'x'));
  fs.add_file("net/31.MSG", message(250, 10, kLocal, "", "\x01TOPT 5"));
  const RunResult r = list_net({"--plain", "250/10"});
  EXPECT_EQ(r.err, "novra: 2 messages could not be read and are not listed\n");
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(FolderListTest, AMissingFolderIsSaid) {
  const RunResult r = list(fs, {"--netmail", "none", "--exit-status"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "novra: netmail folder \"none\" does not exist: no message is found\n");
  EXPECT_EQ(r.exit_code, 78);
}

// A disk error ends the listing with the error report, as it ends a run.
TEST_F(FolderListTest, ADiskErrorEndsTheListing) {
  FaultyFileSystem failing(fs);
  failing.add(first_fails(FsCall::kRead, SysErr::kIo, "net/2.msg"));
  const RunResult r = list(fs, {"--netmail", "net", "--plain"}, &failing);
  EXPECT_TRUE(r.err.starts_with("novra: error 57")) << r.err;
  EXPECT_TRUE(r.out.ends_with(" Unexpected Error  57 at  1090\n\n")) << r.out;
  EXPECT_EQ(failing.open_handles(), 0);
}

constexpr uint32_t kOutgoing = jam::kAttrLocal | jam::kAttrPrivate | jam::kAttrTypeNet;

JamMessageFields jam_to(std::string destination, uint32_t attribute, int64_t written) {
  JamMessageFields m;
  m.destination = std::move(destination);
  m.attribute = kOutgoing | attribute;
  m.date_written = static_cast<uint32_t>(written);
  return m;
}

// Another program writing `bytes` over a file's own bytes at `offset`, as a tosser writes a base
// in place (not through the run's file system, so the run's opens stay its own).
void written_in_place(MemoryFileSystem& fs, const std::string& path, int64_t offset,
                      std::string_view bytes) {
  const Result<int> h = fs.open(path, OpenMode::kReadWrite);
  ASSERT_TRUE(h.ok());
  ASSERT_TRUE(fs.write_at(*h, offset, bytes.data(), bytes.size()).ok());
  ASSERT_EQ(fs.close(*h), SysErr::kNone);
}

// No open of the run asked to write.
void expect_no_open_for_writing(const FaultyFileSystem& files) {
  for (const OpenRecord& open : files.opens()) {
    EXPECT_EQ(open.mode, OpenMode::kRead) << open.path;
  }
}

class JamListTest : public ::testing::Test {
 protected:
  void put(const JamBaseFields& fields) {
    base = build_jam_base(fields);
    add_jam_base(fs, "jam/netmail", base);
  }

  // What a message takes in the base: its header, its subfields and its text.
  int64_t bytes_of(uint32_t number) const {
    const uint32_t at = base.header_offsets.at(number);
    return 76 + *jam::word_at(base.jhr, at + 8) + *jam::word_at(base.jhr, at + 64);
  }
  std::string bytes_of(std::initializer_list<uint32_t> numbers) const {
    int64_t sum = 0;
    for (const uint32_t n : numbers) sum += bytes_of(n);
    return std::to_string(sum);
  }

  MemoryFileSystem fs;
  JamBase base;
};

// Holes, DELETED, SENT and READ wait for no one; a point, another zone and a domain are
// destinations of their own, in the outbound's order, the domain last; DIRECT is counted as
// direct, not normal.
TEST_F(JamListTest, ColumnsForPeopleAndPlain) {
  JamMessageFields deleted = jam_to("2:250/10", 0, kNow);
  deleted.deleted = true;
  JamBaseFields fields;
  fields.messages = {
      jam_to("2:250/10", jam::kAttrCrash, kNow - 3 * 86400 - 4 * 3600),          // 1
      jam_to("2:250/10", jam::kAttrHold | jam::kAttrDirect, kNow - 60),          // 2
      jam_to("2:250/10", jam::kAttrSent, kNow - 9 * 86400),                      // 3
      jam_to("2:250/10", jam::kAttrRead, kNow - 9 * 86400),                      // 4
      deleted,                                                                    // 5
      jam_to("2:250/10.5", 0, kNow - 90),                                        // 6
      jam_to("1:1/1", jam::kAttrDirect, kNow - 30),                              // 7
      jam_to("2:250/10@fidonet", jam::kAttrCrash | jam::kAttrHold, kNow - 3600), // 8
      jam_to("2:0250/010.0", 0, 0),                                              // 9
  };
  fields.messages[8].number = 12;  // 10 and 11 are holes
  put(fields);

  const RunResult people = list(fs, {"--jam", "jam/netmail"});
  const auto col = [](const std::string& n, std::size_t width) {
    return std::string(width - n.size(), ' ') + n;
  };
  EXPECT_EQ(people.out,
            "address            messages      bytes crash  hold normal direct files        bytes  oldest\r\n"
            "1:1/1.0                   1 " + col(bytes_of({7}), 10) +
            "     0     0      0      1     0            0     30s\r\n"
            "2:250/10.0                3 " + col(bytes_of({1, 2, 12}), 10) +
            "     1     1      1      1     0            0   3d04h\r\n"
            "2:250/10.0@fidonet        1 " + col(bytes_of({8}), 10) +
            "     1     1      0      0     0            0   1h00m\r\n"
            "2:250/10.5                1 " + col(bytes_of({6}), 10) +
            "     0     0      1      0     0            0      1m\r\n");
  EXPECT_EQ(people.err, "");

  const RunResult plain = list(fs, {"--jam", "jam/netmail", "--plain", "2:250/10.ALL"});
  EXPECT_EQ(plain.out,
            "#address\tmessages\tmessage-bytes\tcrash\thold\tnormal\tdirect\tfiles\tfile-bytes\t"
            "oldest-seconds\n"
            "2:250/10.0\t3\t" + bytes_of({1, 2, 12}) + "\t1\t1\t1\t1\t0\t0\t273600\n"
            "2:250/10.0@fidonet\t1\t" + bytes_of({8}) + "\t1\t1\t0\t0\t0\t0\t3600\n"
            "2:250/10.5\t1\t" + bytes_of({6}) + "\t0\t0\t1\t0\t0\t0\t90\n");
}

// A JAM subject names the files as a stored message's does, and the same rule holds: only plain
// names, in the base's own folder, never through a link.
TEST_F(JamListTest, AttachedFilesAreLookedAtOnlyBesideTheBase) {
  fs.add_file("jam/a.zip", std::string(1000, 'a'));
  fs.add_file("secret", std::string(777, 's'));
  fs.add_link("jam/link.zip", "secret");
  JamMessageFields with_files = jam_to("2:251/1", jam::kAttrFileAttach, kNow - 60);
  with_files.subject = "a.zip none.zip link.zip ../secret /secret";
  JamMessageFields not_attach = jam_to("2:251/1", 0, kNow - 60);
  not_attach.subject = "a.zip";
  JamBaseFields fields;
  fields.messages = {with_files, not_attach};
  put(fields);
  const RunResult r = list(fs, {"--jam", "jam/netmail", "--plain"});
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1),
            "2:251/1.0\t2\t" + bytes_of({1, 2}) + "\t0\t0\t2\t0\t5\t1000\t60\n");
}

// A message whose header the format refuses is not listed, and said; the rest are.
TEST_F(JamListTest, UnreadableMessagesAreCounted) {
  JamMessageFields bad = jam_to("2:250/10", 0, kNow);
  bad.bad_signature = true;
  JamMessageFields no_destination = jam_to("2:250/10", 0, kNow);
  no_destination.destination.reset();
  JamBaseFields fields;
  fields.messages = {bad, no_destination, jam_to("2:250/10", 0, kNow - 60)};
  put(fields);
  const RunResult r = list(fs, {"--jam", "jam/netmail", "--plain"});
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1),
            "2:250/10.0\t1\t" + bytes_of({3}) + "\t0\t0\t1\t0\t0\t0\t60\n");
  EXPECT_EQ(r.err, "novra: 2 messages could not be read and are not listed\n");
}

// Lengths and offsets another user wrote into the base, as an attacker would: a SubfieldLen past
// the bound or past the file's end, an index record past the end of .jhr, a subfield whose
// DatLen runs past its header's subfields. Each such message is refused before anything is read
// or allocated by its word, counted as unread; the message after it is listed, and nothing is
// written (list's own check).
TEST_F(JamListTest, HostileLengthsAndOffsetsAreRefused) {
  const auto put_word = [](std::string& bytes, std::size_t at, uint32_t word) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((word >> (8 * i)) & 0xFF);
  };
  struct Case {
    const char* what;
    bool in_index;      // the word is the index record's header offset, else one of the header's
    std::size_t at;     // the word's offset in the header (or 0 for the index record)
    uint32_t word;
  };
  const std::vector<Case> cases = {
      {"SubfieldLen past the bound", false, 8, 0xFFFFFFFFu},
      {"SubfieldLen just past the bound", false, 8, 1024 * 1024 + 1},
      {"SubfieldLen past the end of .jhr", false, 8, 100000},
      {"a subfield's DatLen past SubfieldLen", false, 76 + 4, 0xFFFFFFF0u},
      {"the header offset past the end of .jhr", true, 0, 0x7FFFFFF0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JamBaseFields fields;
    fields.messages = {jam_to("2:250/10", 0, kNow), jam_to("2:250/10", 0, kNow - 60)};
    base = build_jam_base(fields);
    const int64_t listed_bytes = bytes_of(2);
    if (c.in_index) {
      put_word(base.jdx, 4, c.word);
    } else {
      put_word(base.jhr, base.header_offsets.at(1) + c.at, c.word);
    }
    MemoryFileSystem files;
    add_jam_base(files, "jam/netmail", base);
    const RunResult r = list(files, {"--jam", "jam/netmail", "--plain"});
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1),
              "2:250/10.0\t1\t" + std::to_string(listed_bytes) + "\t0\t0\t1\t0\t0\t0\t60\n");
    EXPECT_EQ(r.err, "novra: 1 message could not be read and is not listed\n");
  }
}

// A tosser that writes while the base is listed raises ModCounter: the base is walked again, and
// the listing is of the base as it is after the change (here: the crash message sent).
TEST_F(JamListTest, ABaseChangedMeanwhileIsWalkedAgain) {
  JamBaseFields fields;
  fields.messages = {jam_to("2:250/10", jam::kAttrCrash, kNow - 60),
                     jam_to("2:250/10", 0, kNow - 60)};
  put(fields);
  JamBaseFields sent = fields;
  sent.messages[0].attribute |= jam::kAttrSent;
  sent.mod_counter = fields.mod_counter + 1;
  const JamBase after = build_jam_base(sent);
  FaultyFileSystem changing(fs);
  // The reads of .jhr: the base header, the window of headers the walk reads, the base header
  // again; the change comes between the last two.
  changing.add(file_changes_before(FsCall::kRead, 3, "jam/netmail.jhr", [&](const std::string&) {
    written_in_place(fs, "jam/netmail.jhr", 0, after.jhr);
  }));
  FakeClock clock;
  clock.set_unix_time(kNow);
  const RunResult r =
      run_whole(changing, {"--jam", "jam/netmail", "--plain", "--list"}, {.clock = &clock});
  EXPECT_EQ(changing.fired(), 1);
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1),
            "2:250/10.0\t1\t" + bytes_of({2}) + "\t0\t0\t1\t0\t0\t0\t60\n");
  EXPECT_EQ(r.err, "");
  expect_no_open_for_writing(changing);
  EXPECT_EQ(fs.open_handles(), 0);
}

// One that changes at every walk is listed as the last walk found it, and said.
TEST_F(JamListTest, ABaseThatKeepsChangingIsSaid) {
  JamBaseFields fields;
  fields.messages = {jam_to("2:250/10", 0, kNow - 60)};
  put(fields);
  FaultyFileSystem changing(fs);
  uint32_t counter = fields.mod_counter;
  changing.add(file_changes_before(FsCall::kRead, 0, "jam/netmail.jhr", [&](const std::string&) {
    written_in_place(fs, "jam/netmail.jhr", jam::kModCounterOffset, jam::word_bytes(++counter));
  }));
  FakeClock clock;
  clock.set_unix_time(kNow);
  const RunResult r =
      run_whole(changing, {"--jam", "jam/netmail", "--plain", "--list"}, {.clock = &clock});
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1),
            "2:250/10.0\t1\t" + bytes_of({1}) + "\t0\t0\t1\t0\t0\t0\t60\n");
  EXPECT_EQ(r.err,
            "novra: jam/netmail.jhr changed while it was listed (3 times): the listing may miss "
            "what changed\n");
  expect_no_open_for_writing(changing);
  EXPECT_EQ(fs.open_handles(), 0);
  EXPECT_FALSE(fs.first_byte_locked("jam/netmail.jhr"));
}

// A base read only by others is listed all the same: nothing is opened for writing.
TEST_F(JamListTest, AReadOnlyBaseIsListed) {
  JamBaseFields fields;
  fields.messages = {jam_to("2:250/10", 0, kNow - 60)};
  base = build_jam_base(fields);
  fs.add_file("jam/netmail.jhr", base.jhr, false);
  fs.add_file("jam/netmail.jdx", base.jdx, false);
  const RunResult r = list(fs, {"--jam", "jam/netmail", "--plain"});
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1),
            "2:250/10.0\t1\t" + bytes_of({1}) + "\t0\t0\t1\t0\t0\t0\t60\n");
  const RunResult missing = list(fs, {"--jam", "jam/none", "--exit-status"});
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.exit_code, 78);
}

}  // namespace
}  // namespace novra
