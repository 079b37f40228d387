// JAM bases on a real folder whose files are not what they seem (a link, a pipe, a device), a
// text file of 2 GiB, and a base whose lock another process holds: the real program, each run
// bounded in time so that one that blocks fails here instead of hanging.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "jam/format.h"
#include "reliability/spawn.h"
#include "support/jam_base.h"
#include "support/temp_dir.h"
#include "support/whole_run.h"

namespace novra {
namespace {

using namespace expected;

constexpr uint32_t kOutgoing = jam::kAttrLocal | jam::kAttrPrivate | jam::kAttrTypeNet;

JamBase two_messages() {
  JamBaseFields fields;
  fields.messages = {JamMessageFields{}, JamMessageFields{}};
  fields.messages[1].destination = "2:250/3";
  return build_jam_base(fields);
}

// The .jhr bytes after NOVRA crashed message 1 of two_messages().
std::string crashed_first(const JamBase& base) {
  std::string jhr = base.jhr;
  jhr.replace(base.header_offsets.at(1) + jam::kAttributeOffset, 4,
              jam::word_bytes(kOutgoing | jam::kAttrCrash));
  jhr.replace(jam::kModCounterOffset, 4, jam::word_bytes(base.mod_counter() + 1));
  return jhr;
}

// The report lines come once the walk is over and the change is written under the lock.
const std::string kCrashedOne = jam_header_lines("netmail") + progress("1") + progress("2") +
                                "CRASHing #1 to 2:250/2.0\r\n" + end_of_scan() + summary(1);

class JamHostileFilesTest : public ::testing::Test {
 protected:
  BoundedRun run(const std::vector<std::string>& extra = {}, const char* binary = NOVRA_INSTANT_BIN) {
    std::vector<std::string> args = {"--no-pause", "--jam", "netmail"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"250/2", "/C"});
    BoundedRun r = run_bounded(binary, args, dir.path());
    EXPECT_FALSE(r.timed_out) << "the run blocked";
    return r;
  }

  static std::string refused(const std::string& file, const std::string& why) {
    return "novra: cannot use the JAM base file " + file + ": " + why + "; no message is read\n";
  }

  TempDir dir;
  JamBase base = two_messages();
};

// NOVRA often runs as root in a folder the tosser's user may write: a link there would point
// its writes at any file of the system.
TEST_F(JamHostileFilesTest, AFileOfTheBaseThatIsALinkIsNeverFollowed) {
  for (const std::string extension : {".jhr", ".jdx"}) {
    SCOPED_TRACE(extension);
    for (const char* file : {"netmail.jhr", "netmail.jdx"}) std::filesystem::remove(dir.at(file));
    write_jam_base(dir, "elsewhere/netmail", base);
    write_jam_base(dir, "netmail", base);
    std::filesystem::remove(dir.at("netmail" + extension));
    std::filesystem::create_symlink("elsewhere/netmail" + extension, dir.at("netmail" + extension));
    const auto before = dir.files();
    const BoundedRun r = run();
    EXPECT_EQ(r.out, jam_header_lines("netmail") + kNoFiles + summary(0));
    EXPECT_EQ(r.err, refused("netmail" + extension, "it is a symbolic link"));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(dir.files(), before);
  }
}

TEST_F(JamHostileFilesTest, APipeOrADeviceIsNotWaitedOn) {
  const struct {
    const char* name;
    std::function<bool(const std::string&)> make;  // false: cannot be made here
  } kinds[] = {
      {"a pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0666) == 0; }},
      // The null device, where the test may make devices (as root).
      {"a device",
       [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
  };
  for (const auto& kind : kinds) {
    for (const std::string extension : {".jhr", ".jdx"}) {
      SCOPED_TRACE(std::string(kind.name) + " " + extension);
      write_jam_base(dir, "netmail", base);
      std::filesystem::remove(dir.at("netmail" + extension));
      if (!kind.make(dir.at("netmail" + extension))) {
        std::cout << "not tried, " << kind.name << " cannot be made here: "
                  << std::strerror(errno) << "\n";
        continue;
      }
      const BoundedRun r = run();
      EXPECT_EQ(r.out, jam_header_lines("netmail") + kNoFiles + summary(0));
      EXPECT_EQ(r.err, refused("netmail" + extension, "it is not a regular file"));
      EXPECT_EQ(r.exit_code, 0);
      std::filesystem::remove(dir.at("netmail" + extension));
    }
  }
}

// The texts are NOVRA's business nowhere: a base whose .jdt is a sparse 2 GiB file is scanned
// and changed as quickly as any, and the file is left as it was.
TEST_F(JamHostileFilesTest, ASparseTwoGiBTextFileIsNeverRead) {
  write_jam_base(dir, "netmail", base);
  constexpr off_t kTwoGiB = off_t{2} * 1024 * 1024 * 1024;
  ASSERT_EQ(truncate(dir.at("netmail.jdt").c_str(), kTwoGiB), 0) << std::strerror(errno);
  struct stat st {};
  ASSERT_EQ(stat(dir.at("netmail.jdt").c_str(), &st), 0);
  const timespec read_before = st.st_atim;
  const BoundedRun r = run();
  EXPECT_EQ(r.out, kCrashedOne);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(dir.read("netmail.jhr"), crashed_first(base));
  EXPECT_EQ(dir.read("netmail.jdx"), base.jdx);
  ASSERT_EQ(stat(dir.at("netmail.jdt").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, kTwoGiB);
  EXPECT_EQ(st.st_atim.tv_sec, read_before.tv_sec);
  EXPECT_EQ(st.st_atim.tv_nsec, read_before.tv_nsec);
}

// Another process holds byte 0 of .jhr as CrashMail holds it while it tosses (fcntl F_SETLK,
// F_WRLCK, one byte). The real program with its real clock waits --lock-wait seconds, then gives
// up with nothing written; or goes on when the holder lets go within the wait.
class Holder {
 public:
  // Holds the lock until `release_after_ms` have passed (or, with -1, until killed), and does
  // `before_release` then, still holding it.
  Holder(const std::string& path, int release_after_ms,
         const std::function<void()>& before_release = {}) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = ::open(path.c_str(), O_RDWR);
      struct flock range {};
      range.l_type = F_WRLCK;
      range.l_whence = SEEK_SET;
      range.l_len = 1;
      const char ok = fd >= 0 && fcntl(fd, F_SETLK, &range) == 0 ? 'y' : 'n';
      (void)!write(ready[1], &ok, 1);
      if (release_after_ms < 0) {
        pause();
      } else {
        usleep(static_cast<useconds_t>(release_after_ms) * 1000);
        if (before_release) before_release();
      }
      _exit(0);
    }
    char ok = 0;
    held_ = read(ready[0], &ok, 1) == 1 && ok == 'y';
    close(ready[0]);
    close(ready[1]);
  }
  ~Holder() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

TEST_F(JamHostileFilesTest, ABaseLockedByAnotherProcessIsWaitedForAndNeverBroken) {
  write_jam_base(dir, "netmail", base);
  {
    const Holder holder(dir.at("netmail.jhr"), -1);
    ASSERT_TRUE(holder.held());
    const BoundedRun r = run({"--lock-wait", "1"}, NOVRA_BIN);
    EXPECT_EQ(r.out, jam_header_lines("netmail") + progress("1") + progress("2") +
                         end_of_scan().substr(0, 46));
    EXPECT_EQ(r.err,
              "novra: another program holds the lock of netmail.jhr: waiting up to 1 second\n"
              "novra: could not lock netmail.jhr within 1 second: another program holds it\n");
    EXPECT_EQ(r.exit_code, 75);
    EXPECT_EQ(dir.read("netmail.jhr"), base.jhr);
  }
  // Let go a second later: long after the run has found it held, well within the wait.
  const Holder holder(dir.at("netmail.jhr"), 1000);
  ASSERT_TRUE(holder.held());
  const BoundedRun r = run({"--lock-wait", "10"}, NOVRA_BIN);
  // The real clock: the elapsed time is the wait's.
  const auto without_time = [](const std::string& out) { return out.substr(0, out.rfind(" - ")); };
  EXPECT_EQ(without_time(r.out), without_time(kCrashedOne));
  EXPECT_EQ(r.err,
            "novra: another program holds the lock of netmail.jhr: waiting up to 10 seconds\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(dir.read("netmail.jhr"), crashed_first(base));
}

// A packer holds the base's lock, writes the packed base beside it and renames it over the old
// one, then lets go: NOVRA, waiting for the lock of the old .jhr, finds under it that the name
// stands for another file, opens the new base and writes only there. The old header file (kept
// here under a second name, to be looked at) is never written.
TEST_F(JamHostileFilesTest, ABaseRenamedOverWhileItsLockIsWaitedForIsOpenedAfresh) {
  write_jam_base(dir, "netmail", base);
  JamBaseFields packed;
  packed.messages = {JamMessageFields{}, JamMessageFields{}, JamMessageFields{}};
  packed.messages[0].destination = "2:250/3";
  packed.mod_counter = 9;
  const JamBase left = build_jam_base(packed);
  write_jam_base(dir, "packed", left);
  ASSERT_EQ(::link(dir.at("netmail.jhr").c_str(), dir.at("old.jhr").c_str()), 0);
  std::vector<std::pair<std::string, std::string>> renames;
  for (const char* extension : {".jhr", ".jdx", ".jdt", ".jlr"}) {
    renames.emplace_back(dir.at(std::string("packed") + extension),
                         dir.at(std::string("netmail") + extension));
  }
  const Holder packer(dir.at("netmail.jhr"), 1000, [&] {
    for (const auto& [from, to] : renames) {
      if (::rename(from.c_str(), to.c_str()) != 0) _exit(1);
    }
  });
  ASSERT_TRUE(packer.held());
  const BoundedRun r = run({"--lock-wait", "10"}, NOVRA_BIN);
  const auto without_time = [](const std::string& out) { return out.substr(0, out.rfind(" - ")); };
  const std::string expected = jam_header_lines("netmail") + progress("1") + progress("2") +
                               end_of_scan().substr(0, 46) + progress("1") + progress("2") +
                               progress("3") +
                               "CRASHing #2 to 2:250/2.0\r\nCRASHing #3 to 2:250/2.0\r\n" +
                               end_of_scan() + summary(2);
  EXPECT_EQ(without_time(r.out), without_time(expected));
  EXPECT_EQ(r.err,
            "novra: another program holds the lock of netmail.jhr: waiting up to 10 seconds\n"
            "novra: netmail.jhr was replaced while NOVRA waited for its lock: the new base is "
            "read afresh\n");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(dir.read("old.jhr"), base.jhr);
  std::string jhr = left.jhr;
  for (const uint32_t number : {2u, 3u}) {
    jhr.replace(left.header_offsets.at(number) + jam::kAttributeOffset, 4,
                jam::word_bytes(kOutgoing | jam::kAttrCrash));
  }
  jhr.replace(jam::kModCounterOffset, 4, jam::word_bytes(left.mod_counter() + 1));
  EXPECT_EQ(dir.read("netmail.jhr"), jhr);
  EXPECT_EQ(dir.read("netmail.jdx"), left.jdx);
}

}  // namespace
}  // namespace novra
