// The POSIX seam and the DOS services on a real folder: the status values callers rely on.
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "dos/file_services.h"
#include "platform/posix_platform.h"
#include "support/temp_dir.h"

namespace novra {
namespace {

class PosixFilesTest : public ::testing::Test {
 protected:
  int16_t open_status(const std::string& name, int16_t access = 2) {
    int16_t handle = -5;
    int16_t status = -5;
    dos.FILE_OPEN(name, access, 0, handle, status);
    if (status == 0) {
      EXPECT_GT(handle, 2);
      dos.FILE_CLOSE(handle);
    } else {
      EXPECT_EQ(handle, 0);
    }
    return status;
  }

  TempDir dir;
  PosixFileSystem posix{dir.path()};
  FileServices dos{posix};
};

TEST_F(PosixFilesTest, OpenStatusValues) {
  dir.write("net/1.MSG", "x");
  dir.make_folder("net/2.MSG");
  std::filesystem::create_symlink("loop", dir.at("net/loop"));
  EXPECT_EQ(open_status("net\\1.MSG"), 0);
  EXPECT_EQ(open_status("net\\9.MSG"), 2);
  EXPECT_EQ(open_status("nowhere\\1.MSG"), 3);
  EXPECT_EQ(open_status("net\\" + std::string(300, 'x')), 3);  // too long: never another file
  EXPECT_EQ(open_status("net\\loop"), 3);
  EXPECT_EQ(open_status("net\\2.MSG"), 5);
  EXPECT_EQ(open_status("net\\1.MSG\\x"), 3);
}

TEST_F(PosixFilesTest, TooManyOpenFilesIs4) {
  dir.write("1.MSG", "x");
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  std::vector<int> held;
  rlimit low = old;
  low.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  int16_t handle = -5;
  int16_t status = -5;
  // One open before the descriptors run out: a sanitizer checks a virtual call's type the first
  // time through a pipe of its own, and keeps the answer.
  dos.FILE_OPEN("missing.MSG", 2, 0, handle, status);
  ASSERT_EQ(status, 2);
  for (int fd = dup(0); fd >= 0; fd = dup(0)) held.push_back(fd);
  dos.FILE_OPEN("1.MSG", 2, 0, handle, status);
  // Free descriptors before anything else runs: sanitizer runtimes need some of their own.
  for (int fd : held) close(fd);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
  EXPECT_EQ(status, 4);
  EXPECT_EQ(handle, 0);
}

TEST_F(PosixFilesTest, SearchFollowsLinksAndReportsTheOwnerWriteBit) {
  dir.write("net/1.msg", "x");
  dir.write("net/target", "x");
  dir.write("net/2.MSG", "x");
  dir.set_owner_writable("net/2.MSG", false);
  std::filesystem::create_symlink("target", dir.at("net/3.MSG"));
  std::filesystem::create_symlink("nothing", dir.at("net/4.MSG"));
  std::map<std::string, int16_t> found;
  for (int16_t st = dos.FIND_FIRST("NET\\*.MSG", 0); st == 0; st = dos.FIND_NEXT()) {
    std::string buf(12, ' ');
    found[buf.substr(0, static_cast<std::size_t>(dos.FOUND_NAME(buf)))] = dos.FOUND_ATTR();
  }
  EXPECT_EQ(found, (std::map<std::string, int16_t>{{"1.MSG", 0}, {"2.MSG", 1}, {"3.MSG", 0}}));
}

TEST_F(PosixFilesTest, ShortReadAndFullWriteThroughRealHandles) {
  dir.write("1.MSG", std::string(100, 'a'));
  int16_t handle = 0;
  int16_t status = 0;
  dos.FILE_OPEN("1.MSG", 2, 0, handle, status);
  ASSERT_EQ(status, 0);
  std::string buf(1024, ' ');
  int32_t count = 0;
  dos.FILE_READ(handle, buf, count, status);
  EXPECT_EQ(count, 100);
  EXPECT_EQ(status, -1);
  dos.FILE_SEEK(handle, 3);
  dos.FILE_WRITE(handle, "ZZ", count, status);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(status, 0);
  dos.FILE_CLOSE(handle);
  EXPECT_EQ(dir.read("1.MSG"), "aaZZ" + std::string(96, 'a'));
}

TEST_F(PosixFilesTest, WriteOnAReadOnlyHandleIsABadHandle) {
  dir.write("1.MSG", "abc");
  int16_t handle = 0;
  int16_t status = 0;
  dos.FILE_OPEN("1.MSG", 0, 0, handle, status);
  int32_t count = 9;
  dos.FILE_WRITE(handle, "x", count, status);
  EXPECT_EQ(status, 6);
  EXPECT_EQ(count, 0);
  dos.FILE_CLOSE(handle);
}

}  // namespace
}  // namespace novra
