// The directory search over the in-memory file system: which names it finds, in which order and
// form, and that it lets its folder go.
#include "dos/folder_search.h"

#include <gtest/gtest.h>

#include "dos/dos_errors.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"

namespace novra {
namespace {

std::vector<std::string> names_found(FileSystem& fs, const std::string& pattern) {
  FolderSearch search(fs, pattern);
  std::vector<std::string> names;
  for (auto step = search.next(); step.ok() && *step; step = search.next()) {
    names.push_back((*step)->name);
  }
  return names;
}

TEST(FolderSearch, FindsShortNamesUpperCasedOnceInFolderOrder) {
  MemoryFileSystem fs;
  fs.add_file("n/2.msg", "x");
  fs.add_file("n/1.MSG", "x");
  fs.add_file("n/1.msg", "x");           // the same DOS name again: not found twice
  fs.add_file("n/.3.MSG", "x");          // hidden
  fs.add_file("n/123456789.MSG", "x");   // no 8.3 name
  fs.add_file("n/4 4.MSG", "x");         // a blank is no name byte
  fs.add_folder("n/5.MSG");              // a folder, as the listing tells
  fs.add_file("n/6.TXT", "x");
  fs.add_file("n/7.MSG", "x", /*owner_writable=*/false);
  EXPECT_EQ(names_found(fs, "N\\*.MSG"), (std::vector<std::string>{"2.MSG", "1.MSG", "7.MSG"}));
  EXPECT_EQ(fs.open_folders(), 0);  // the finished search let its folder go
}

TEST(FolderSearch, AMissingFolderOrNoMatchFindsNothing) {
  MemoryFileSystem fs;
  fs.add_file("N/1.TXT", "x");
  EXPECT_TRUE(names_found(fs, "N\\*.MSG").empty());
  EXPECT_TRUE(names_found(fs, "MISSING\\*.MSG").empty());
  EXPECT_EQ(fs.open_folders(), 0);
}

TEST(FolderSearch, NoNameIsLookedUp) {
  MemoryFileSystem fs;
  for (int i = 1; i <= 20; ++i) fs.add_file("N/" + std::to_string(i) + ".MSG", "x");
  FaultyFileSystem counted(fs);
  EXPECT_EQ(names_found(counted, "N\\*.MSG").size(), 20u);
  EXPECT_EQ(counted.calls(FsCall::kStat), 1);  // the folder's own size, for the set of names
  EXPECT_EQ(counted.calls(FsCall::kOpen), 0);
  EXPECT_EQ(counted.calls(FsCall::kOpenFolder), 1);
}

TEST(FolderSearch, AFailingDeviceIsACriticalError) {
  MemoryFileSystem fs;
  fs.add_file("N/1.MSG", "x");
  for (const FsCall call : {FsCall::kOpenFolder, FsCall::kReadFolder}) {
    FaultyFileSystem faulty(fs);
    faulty.add(first_fails(call, SysErr::kIo));
    FolderSearch search(faulty, "N\\*.MSG");
    const Result<std::optional<FoundEntry>> step = search.next();
    EXPECT_EQ(step.err(), SysErr::kIo);
    EXPECT_EQ(critical_error(step.err(), DosCall::kSearch), 57);
    EXPECT_EQ(faulty.open_folders(), 0);
  }
}

}  // namespace
}  // namespace novra
