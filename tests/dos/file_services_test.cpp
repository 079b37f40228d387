// The DOS file services over the in-memory file system: status values, the search's rules, the
// buffer rules of the callers.
#include "dos/file_services.h"

#include <gtest/gtest.h>

#include "support/memory_file_system.h"

namespace novra {
namespace {

// The fixture runs FileServices over a file system in memory and checks the values that callers
// see: a status, a count and the contents of their buffers. A search keeps its place inside the
// object, so FIND_FIRST must come before FIND_NEXT, and FOUND_NAME and FOUND_ATTR describe the
// latest match. Opened files are reached through a handle that the caller passes to read, seek,
// write and close.
class FileServicesTest : public ::testing::Test {
 protected:
  std::vector<std::string> search(const std::string& pattern) {
    std::vector<std::string> names;
    for (int16_t st = dos.FIND_FIRST(pattern, 0); st == 0; st = dos.FIND_NEXT()) {
      // Twelve bytes hold the longest 8.3 name: 8, the dot and 3. Only the returned length is
      // name; the rest is still blanks.
      std::string buf(12, ' ');
      names.push_back(buf.substr(0, static_cast<std::size_t>(dos.FOUND_NAME(buf))));
    }
    return names;
  }

  MemoryFileSystem fs;
  FileServices dos{fs};
};

TEST_F(FileServicesTest, ReadOfAShortFileGivesItsCountAndMinusOne) {
  fs.add_file("N/7.MSG", std::string(500, 'm'));
  int16_t handle = 0;
  // 99 is a marker, so a status of 0 below must have been written by the open.
  int16_t status = 99;
  dos.FILE_OPEN("N\\7.MSG", 2, 0, handle, status);
  ASSERT_EQ(status, 0);
  EXPECT_NE(handle, 0);
  std::string buf(1024, ' ');
  int32_t count = 0;
  dos.FILE_READ(handle, buf, count, status);
  EXPECT_EQ(count, 500);
  // The -1 says that fewer bytes came than the buffer holds. It is not an error here, since the
  // 500 bytes are valid and the other 524 places keep their blanks.
  EXPECT_EQ(status, -1);
  EXPECT_EQ(buf, std::string(500, 'm') + std::string(524, ' '));
  dos.FILE_CLOSE(handle);
  EXPECT_EQ(fs.open_handles(), 0);
}

TEST_F(FileServicesTest, EmptyTextsMakeNoCallAndKeepCountAndStatus) {
  fs.add_file("7.MSG", "abc");
  int16_t handle = 0;
  int16_t status = 0;
  dos.FILE_OPEN("7.MSG", 2, 0, handle, status);
  std::string empty;
  // Marker values: with an empty buffer or text neither is touched, so a caller must not read them
  // as the result of this call.
  int32_t count = 123;
  status = 45;
  dos.FILE_READ(handle, empty, count, status);
  dos.FILE_WRITE(handle, "", count, status);
  EXPECT_EQ(count, 123);
  EXPECT_EQ(status, 45);
  EXPECT_TRUE(fs.writes().empty());
}

TEST_F(FileServicesTest, OpenStatuses) {
  fs.add_folder("N/SUB.MSG");
  // The 77 separates two kinds of failure. An empty name returns before the handle is touched,
  // while an open that is tried and fails sets it to 0.
  int16_t handle = 77;
  int16_t status = 0;
  dos.FILE_OPEN("", 2, 0, handle, status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(handle, 77);  // unchanged
  dos.FILE_OPEN("N\\MISSING.MSG", 2, 0, handle, status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(handle, 0);
  // A missing folder gives 3, whereas a missing file in the existing folder N gave 2.
  dos.FILE_OPEN("NOPE\\1.MSG", 2, 0, handle, status);
  EXPECT_EQ(status, 3);
  dos.FILE_OPEN("N\\SUB.MSG", 2, 0, handle, status);
  EXPECT_EQ(status, 5);
  EXPECT_EQ(handle, 0);
}

TEST_F(FileServicesTest, OpenFindsANameWhateverItsCase) {
  fs.add_file("netmail/17.msg", "x");
  int16_t handle = 0;
  int16_t status = 0;
  dos.FILE_OPEN("NETMAIL\\17.MSG", 0, 0, handle, status);
  EXPECT_EQ(status, 0);
}

TEST_F(FileServicesTest, SearchEmptyPatternAndNoMatch) {
  fs.add_file("N/1.TXT", "x");
  EXPECT_EQ(dos.FIND_FIRST("", 0), -1);
  EXPECT_NE(dos.FIND_FIRST("N\\*.MSG", 0), 0);
  EXPECT_EQ(dos.FIND_FIRST("MISSING\\*.MSG", 0), 3);
  // The search before this one failed, so there is nothing to continue and the answer is 18, no
  // more files.
  EXPECT_EQ(dos.FIND_NEXT(), 18);
}

TEST_F(FileServicesTest, SearchFindsShortNamesUpperCasedOnceInFolderOrder) {
  fs.add_file("n/2.msg", "x");
  fs.add_file("n/1.MSG", "x");
  fs.add_file("n/1.msg", "x");           // the same DOS name again: not found twice
  fs.add_file("n/.3.MSG", "x");          // hidden
  fs.add_file("n/123456789.MSG", "x");   // no 8.3 name
  fs.add_file("n/4 4.MSG", "x");         // a blank is no name byte
  fs.add_folder("n/5.MSG");              // a folder
  fs.add_file("n/6.TXT", "x");
  fs.add_file("n/7.MSG", "x", /*owner_writable=*/false);
  // The order is that in which the files were added, not a sorted one. A read-only file is found
  // like the others.
  EXPECT_EQ(search("N\\*.MSG"), (std::vector<std::string>{"2.MSG", "1.MSG", "7.MSG"}));
  EXPECT_EQ(fs.open_folders(), 0);  // the finished search let its folder go
}

TEST_F(FileServicesTest, FoundAttrHasTheReadOnlyBit) {
  fs.add_file("1.MSG", "x");
  fs.add_file("2.MSG", "x", false);
  ASSERT_EQ(dos.FIND_FIRST("*.MSG", 0), 0);
  EXPECT_EQ(dos.FOUND_ATTR(), 0);
  ASSERT_EQ(dos.FIND_NEXT(), 0);
  // The file was added as not writable by its owner, which sets the lowest attribute bit.
  EXPECT_EQ(dos.FOUND_ATTR(), 1);
}

TEST_F(FileServicesTest, FoundNameRules) {
  std::string buf(12, ' ');
  EXPECT_EQ(dos.FOUND_NAME(buf), 0);  // nothing found yet
  fs.add_file("7.MSG", "x");
  ASSERT_EQ(dos.FIND_FIRST("*.MSG", 0), 0);
  std::string small(11, '-');
  // The buffer must have room for the longest name, 12 bytes, even though 7.MSG needs only 5. On
  // -1 it is left untouched.
  EXPECT_EQ(dos.FOUND_NAME(small), -1);
  EXPECT_EQ(small, std::string(11, '-'));
  std::string longer = "1234.MSG    ";
  EXPECT_EQ(dos.FOUND_NAME(longer), 5);
  // Only the first five bytes are replaced, so MSG from the old text remains behind the name. A
  // caller has to cut at the returned length.
  EXPECT_EQ(longer, "7.MSGMSG    ");
}

TEST_F(FileServicesTest, OpeningAFoundNameNeedsNoSecondLookOfTheFolder) {
  fs.add_file("n/17.msg", std::string(200, 'a'));
  ASSERT_EQ(dos.FIND_FIRST("N\\*.MSG", 0), 0);
  int16_t handle = 0;
  int16_t status = 0;
  dos.FILE_OPEN("N\\17.MSG", 2, 0, handle, status);
  EXPECT_EQ(status, 0);
  // The search reports 17.MSG in upper case, yet the open reaches the file under its stored
  // spelling.
  EXPECT_EQ(fs.opened_for_writing(), (std::set<std::string>{"n/17.msg"}));
}

TEST_F(FileServicesTest, SeekToOneAndWrite190KeepsALongerFile) {
  fs.add_file("1.MSG", std::string(1000, 'a'));
  int16_t handle = 0;
  int16_t status = 0;
  dos.FILE_OPEN("1.MSG", 2, 0, handle, status);
  std::string buf(1024, ' ');
  int32_t count = 0;
  dos.FILE_READ(handle, buf, count, status);
  // Positions count from 1, so this goes back to the first byte. Without it the write would start
  // where the read stopped, after byte 1,000.
  dos.FILE_SEEK(handle, 1);
  dos.FILE_WRITE(handle, std::string(190, 'b'), count, status);
  EXPECT_EQ(count, 190);
  EXPECT_EQ(status, 0);
  // Writing does not shorten the file: 190 new bytes and 810 old ones still make 1,000.
  EXPECT_EQ(fs.file("1.MSG"), std::string(190, 'b') + std::string(810, 'a'));
}

}  // namespace
}  // namespace novra
