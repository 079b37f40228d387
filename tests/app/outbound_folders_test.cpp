// The outbound's folders as a less-trusted user who may write them attacks a run of root: a
// point or zone folder swapped for a link to root's folder between the listing and the change,
// links in place of folders on a file system whose listing gives no entry type, and the
// outbound itself a link. Whatever root's folder holds stays as it was, byte for byte and name
// for name, and each folder passed over is named.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"
#include "support/packets.h"
#include "support/whole_run.h"

namespace novra {
namespace {

using namespace expected;
using Files = std::map<std::string, std::string>;

const std::string kMine = make_packet({"the point's own\r"});
const std::string kRoots = make_packet({"root's\r"});
const std::string kRootsCrash = make_packet({"root's crash mail\r"});

std::vector<std::string> args(std::initializer_list<std::string> more) {
  std::vector<std::string> all = {"--outbound", "outb", "--zone", "2", "--no-pause"};
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

// The files below `folder`.
Files below(const MemoryFileSystem& fs, const std::string& folder) {
  Files found;
  for (const auto& [path, bytes] : fs.files()) {
    if (path.starts_with(folder + "/")) found[path] = bytes;
  }
  return found;
}

// Root's folder of point files for 2:250/5.10: mail that a merge into 0000000a.cut, or a
// rename of 0000000a.out, would change.
void fill_roots(MemoryFileSystem& fs, const std::string& folder, const std::string& normal,
                const std::string& crash) {
  fs.add_file(folder + "/" + normal, kRoots);
  fs.add_file(folder + "/" + crash, kRootsCrash);
}

// The point folder is renamed and a link to root's folder put in its name after NOVRA listed it:
// what NOVRA changes is in the folder it listed (wherever that is now), never in root's.
TEST(OutboundFolderSwap, APointFolderSwappedForALinkAfterTheListingLeavesRootsFilesAlone) {
  MemoryFileSystem fs;
  fs.add_file("outb/00fa0005.pnt/0000000a.out", kMine);
  fs.add_file("outb/00fa0005.pnt/0000000a.cut", kMine);
  fill_roots(fs, "root", "0000000a.out", "0000000a.cut");
  const Files roots = below(fs, "root");
  FaultyFileSystem attacked(fs);
  Fault swap;
  swap.call = FsCall::kAny;
  swap.path = "00fa0005.pnt/0000000a.out";
  swap.before = [&](const std::string&) {
    fs.move_folder("outb/00fa0005.pnt", "outb/moved");
    fs.add_link("outb/00fa0005.pnt", "root");
  };
  attacked.add(swap);
  const RunResult r = run_whole(attacked, args({"250/5.10", "/C"}));
  EXPECT_EQ(attacked.fired(), 1);
  EXPECT_EQ(below(fs, "root"), roots);
  EXPECT_EQ(below(fs, "outb"),
            (Files{{"outb/00fa0005.pnt", ""},  // the link
                   {"outb/moved/0000000a.cut",
                    kMine.substr(0, kMine.size() - 2) + kMine.substr(58)}}))
      << r.out;
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_EQ(fs.open_handles(), 0);
  EXPECT_EQ(fs.open_folders(), 0);
}

// A link where a zone or a point folder (or the outbound itself) is expected is never followed,
// whether the listing says it is a link or says nothing of the entry's type; it is named on
// standard error and passed over, and the other nodes change.
TEST(OutboundFolderLinks, AreNamedAndPassedOverWhateverTheListingTells) {
  const struct {
    const char* what;
    const char* link;
    const char* roots;  // the folder the link names, and root's two files in it
    const char* normal;
    const char* crash;
    const char* said;
  } cases[] = {
      {"a point folder", "outb/00fa0005.pnt", "root", "0000000a.out", "0000000a.cut",
       "novra: outbound folder \"outb/00fa0005.pnt\" is a symbolic link: its nodes are passed "
       "over\n"},
      {"a zone folder", "outb.003", "root", "00fa0005.out", "00fa0005.cut",
       "novra: outbound folder \"outb.003\" is a symbolic link: its nodes are passed over\n"},
  };
  for (const auto& c : cases) {
    for (const bool typed : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (typed ? ", typed listing" : ", untyped listing"));
      MemoryFileSystem fs;
      if (!typed) fs.list_without_types();
      fs.add_file("outb/00fa0002.out", kMine);
      fill_roots(fs, c.roots, c.normal, c.crash);
      fs.add_link(c.link, c.roots);
      const Files roots = below(fs, c.roots);
      const RunResult r = run_whole(fs, args({"*/ALL", "/C"}));
      EXPECT_EQ(below(fs, c.roots), roots);
      EXPECT_EQ(r.err, c.said);
      EXPECT_EQ(r.out, outbound_header_lines("outb") +
                           "CRASHing 2:250/2.0 (normal to crash): 1 packet, " +
                           std::to_string(kMine.size()) + " bytes, 0 listed files\r\n" +
                           end_of_scan() + node_summary(1));
      EXPECT_TRUE(fs.exists("outb/00fa0002.cut"));
      EXPECT_EQ(fs.open_folders(), 0);

      const RunResult listed = run_whole(fs, args({"--list", "--plain"}));
      EXPECT_EQ(listed.err, c.said);
      // The one node beside the heading line of the fields.
      const std::string nodes = listed.out.substr(listed.out.find('\n') + 1);
      EXPECT_TRUE(listed.out.starts_with("#")) << listed.out;
      EXPECT_TRUE(nodes.starts_with("2:250/2.0\tcrash\t1\t" + std::to_string(kMine.size())))
          << listed.out;
      EXPECT_EQ(std::count(nodes.begin(), nodes.end(), '\n'), 1) << listed.out;
      EXPECT_EQ(below(fs, c.roots), roots);
    }
  }
}

// A zone or a point folder that cannot be opened or listed (its permissions, a failing disk) is
// named on standard error, as a link there is, never passed over in silence: its nodes keep their
// flavour, and the other nodes change.
TEST(OutboundFolderLinks, AFolderThatCannotBeReadIsNamed) {
  const struct {
    const char* what;
    FsCall call;
    const char* folder;
  } cases[] = {
      {"a zone folder not opened", FsCall::kOpenFolder, "outb.003"},
      {"a zone folder not listed", FsCall::kReadFolder, "outb.003"},
      {"a point folder not opened", FsCall::kOpenFolder, "outb/00fa0005.pnt"},
      {"a point folder not listed", FsCall::kReadFolder, "outb/00fa0005.pnt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fs;
    fs.add_file("outb/00fa0002.out", kMine);
    fs.add_file("outb/00fa0005.pnt/0000000a.out", kMine);
    fs.add_file("outb.003/00fa0005.out", kMine);
    FaultyFileSystem faulty(fs);
    faulty.add(first_fails(c.call, SysErr::kAccessDenied, c.folder));
    const RunResult r = run_whole(faulty, args({"*/ALL", "/C"}));
    EXPECT_EQ(r.err, std::string("novra: outbound folder \"") + c.folder +
                         "\" cannot be read: its nodes are passed over\n");
    EXPECT_TRUE(fs.exists("outb/00fa0002.cut"));
    EXPECT_TRUE(fs.exists(std::string(c.folder) +
                          (std::string_view(c.folder).ends_with(".pnt") ? "/0000000a.out"
                                                                        : "/00fa0005.out")));
    EXPECT_EQ(fs.open_folders(), 0);
  }
}

// A file where a zone or a point folder belongs is no folder: named, and the run goes on.
TEST(OutboundFolderLinks, AFileWhereAFolderBelongsIsNamed) {
  for (const bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "typed listing" : "untyped listing");
    MemoryFileSystem fs;
    if (!typed) fs.list_without_types();
    fs.add_file("outb/00fa0002.out", kMine);
    fs.add_file("outb/00fa0005.pnt", "not a folder");
    fs.add_file("outb.003", "nor this");
    const RunResult r = run_whole(fs, args({"*/ALL", "/C"}));
    EXPECT_EQ(r.err,
              "novra: outbound folder \"outb/00fa0005.pnt\" is not a folder: its nodes are passed "
              "over\n"
              "novra: outbound folder \"outb.003\" is not a folder: its nodes are passed over\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(fs.exists("outb/00fa0002.cut"));
    EXPECT_EQ(fs.file("outb/00fa0005.pnt"), "not a folder");
    EXPECT_EQ(fs.file("outb.003"), "nor this");
  }
}

// The outbound's own folder a link: no node is found, as for a missing outbound.
TEST(OutboundFolderLinks, TheOutboundItselfALinkIsNoOutbound) {
  for (const bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "typed listing" : "untyped listing");
    MemoryFileSystem fs;
    if (!typed) fs.list_without_types();
    fill_roots(fs, "root", "00fa0002.out", "00fa0003.out");
    fs.add_link("outb", "root");
    const Files roots = below(fs, "root");
    const RunResult r = run_whole(fs, args({"--exit-status", "*/ALL", "/C"}));
    EXPECT_EQ(r.out, outbound_header_lines("outb") + kNoFiles + node_summary(0));
    EXPECT_EQ(r.err, "novra: outbound folder \"outb\" is a symbolic link: no node is found\n");
    EXPECT_EQ(r.exit_code, 78);
    EXPECT_EQ(below(fs, "root"), roots);
    EXPECT_EQ(fs.open_folders(), 0);
  }
}

}  // namespace
}  // namespace novra
