// Whole runs with the Unix options, and the diagnostics on standard error: exact standard output
// and error bytes and exit statuses. Without options, every other whole-run test shows the DOS
// interface as it was.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"
#include "support/messages.h"
#include "support/whole_run.h"

namespace novra {
namespace {

using namespace expected;

// Expected in ZonedAddresses, whose folder has no NOVRA.CFG and whose command line names no store.
// folder() adds the file, so the cases run through check() do not meet this line.
const std::string kNoConfig =
    "novra: no NOVRA.CFG in the current folder: scanning the current folder (see --config and "
    "--netmail)\n";
// folder() holds one message that a scan passes over, 3.MSG. It is counted whatever the address
// is: a run for 250/11 or -1/0 ends with this line too.
const std::string kOnePassedOver = "novra: 1 message was passed over\n";
// Under --quiet, where the skip line is not shown, the count names the message.
const std::string kOnePassedOverNamed = "novra: 1 message was passed over: #3\n";
// The switches are named as the program reads them, so this text fits /C/H in one token. Conflicts
// of other pairs, such as /H with /XC, are spelled out in their own cases.
const std::string kConflictCH =
    "novra: switch conflict: /C and /H cannot go together, so the run stopped at the first "
    "message and changed nothing: give /C or /H alone, or /XC, /XH or /XC/XH alone\n";
// Expected for a command line of a single word, where the usage screen goes to standard output and
// this line to standard error.
const std::string kIncomplete =
    "novra: no addresses and switches on the command line: nothing was scanned; give the "
    "addresses, then the switches (novra 250/10 /C; see novra --help)\n";
// The progress text comes before the report line. A dry run puts " (dry run)" before the line end,
// so its cases build the two parts themselves rather than use this constant.
const std::string kCrashed1 = progress("1") + "CRASHing #1 to 250/10.0\r\n";
// The reason starts with a blank because it follows the number directly: the line reads "Skipping
// #3 DOS Read-Only bit set".
const std::string kReadOnly3 = skipping("3", " DOS Read-Only bit set");

// 1.MSG to 250/10, 2.MSG to 250/11, 3.MSG to 250/10 without its owner write bit.
MemoryFileSystem folder() {
  // Built anew on each call and returned by value, so a run that sets flags in one copy leaves the
  // next caller's messages as they were.
  MemoryFileSystem fs;
  fs.add_file("NOVRA.CFG", "NETMAIL\r\n");
  fs.add_file("NETMAIL/1.MSG", make_message({}));
  fs.add_file("NETMAIL/2.MSG", make_message({.node = 11}));
  // The address matches 250/10 just as 1.MSG's does. A run for 250/10 therefore still reports one
  // message changed, not two, and the missing write bit is what makes the difference.
  fs.add_file("NETMAIL/3.MSG", make_message({}), /*owner_writable=*/false);
  return fs;
}

// One whole run and all that it must give. The texts are compared byte for byte, so CR LF in the
// report and LF in the diagnostics both count.
struct Case {
  const char* name;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  // Without --exit-status a finished scan exits with the number of messages changed, or that a dry
  // run would change: 1 for a single CRASHing line, 0 for none. Option errors give 64.
  int exit_code;
};

// Runs each case on its own copy of folder(), so the order of the cases does not matter and a flag
// set by one is not seen by the next. Cases that need other files cannot use this function.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The checks below are shared by every row, so without the trace a failure would not tell
    // which row it belongs to.
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs = folder();
    // Taken before the run, and a copy because of the plain auto: the comparison below needs the
    // bytes as they were, not a view of the files after the change.
    const auto before = fs.files();
    const RunResult r = run_whole(fs, c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.exit_code, c.exit_code);
    // An empty string means nothing but attributes differ. This holds for the rows that stop at an
    // option error and for dry runs as well as for those that set a flag.
    EXPECT_EQ(check_only_attributes_changed(before, fs.files()), "");
    // Checked after error exits too, so a path that leaves the run early must still close what it
    // opened.
    EXPECT_EQ(fs.open_handles(), 0);
  }
}

// Help and version win over a complete DOS command line given with them, and exit with 0. Option
// errors write nothing to standard output, one line to standard error, and exit with 64.
TEST(Options, HelpVersionAndOptionErrors) {
  MemoryFileSystem fs = folder();
  const RunResult help = run_whole(fs, {"--help"});
  EXPECT_TRUE(help.out.starts_with("Usage: novra [OPTION]... ADDRESS... /SWITCHES\n"));
  EXPECT_TRUE(help.out.ends_with("See novra(1).\n"));
  // The report uses CR LF, but the help text has plain LF line ends, without --plain being given.
  EXPECT_EQ(help.out.find('\r'), std::string::npos);
  EXPECT_EQ(help.exit_code, 0);
  // The short form gives the same bytes although an address and a switch follow it: they are not
  // acted on.
  EXPECT_EQ(run_whole(fs, {"-h", "250/10", "/C"}).out, help.out);
  check({
      {"version", {"--version"}, "novra 1.0.0\n", "", 0},
      {"-V", {"-V", "250/10", "/C"}, "novra 1.0.0\n", "", 0},
      {"unknown", {"--crash", "250/10"}, "", "novra: unknown option --crash (see novra --help)\n",
       64},
      {"no value", {"--config"}, "", "novra: option --config needs a value (see novra --help)\n",
       64},
      {"a flag's value", {"--quiet=yes", "250/10", "/C"}, "",
       "novra: option --quiet takes no value (see novra --help)\n", 64},
      {"bad zone", {"--zone", "0", "250/10", "/C"}, "",
       "novra: option --zone needs a zone number from 1 to 32767 (see novra --help)\n", 64},
      {"both folders", {"--config", "a", "--netmail", "b", "250/10", "/C"}, "",
       "novra: --config and --netmail cannot go together (see novra --help)\n", 64},
  });
}

// The options that choose a netmail store exclude each other, as do the outbound's and --config
// with an outbound's, in any order and any number: the line names two of them, the same two
// whatever order they were given in. (A netmail store and an outbound go together: see
// combined_run_test.cpp.)
TEST(Options, StoreOptionsExcludeEachOther) {
  // One file system serves all the rows, since each of them must stop at the option error before a
  // message is changed.
  MemoryFileSystem fs = folder();
  // The text in err is the middle of the line. The loop adds the program's name in front and the
  // pointer to --help behind it.
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"--netmail", "b", "--config", "a"}, "--config and --netmail cannot go together"},
      {{"--jam", "j", "--config", "a"}, "--jam cannot go with --config or --netmail"},
      {{"--netmail", "b", "--jam", "j"}, "--jam cannot go with --config or --netmail"},
      {{"--config", "a", "--outbound", "o"}, "--outbound and --config cannot go together"},
      {{"--config", "a", "--binkd-config", "k"}, "--binkd-config and --config cannot go together"},
      {{"--outbound", "o", "--binkd-config", "k"},
       "--outbound and --binkd-config cannot go together"},
      {{"--jam", "j", "--netmail", "b", "--config", "a"},
       "--config and --netmail cannot go together"},
      {{"--binkd-config", "k", "--outbound", "o", "--jam", "j"},
       "--outbound and --binkd-config cannot go together"},
      {{"--outbound", "o", "--jam", "j", "--config", "a"},
       "--jam cannot go with --config or --netmail"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    std::vector<std::string> args = c.args;
    // Adds a zone, an address and a switch, so that the clash of the store options is what the run
    // has to complain about and not an incomplete command line.
    args.insert(args.end(), {"--zone", "2", "250/10", "/C"});
    const RunResult r = run_whole(fs, args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "novra: " + std::string(c.err) + " (see novra --help)\n");
    EXPECT_EQ(r.exit_code, 64);
  }
}

// Every option's text in --help starts in one column, at least two blanks after its name: a
// name too long for that stands on a line of its own, its text under it.
TEST(Options, HelpTextsStartInOneColumn) {
  MemoryFileSystem fs = folder();
  const std::string help = run_whole(fs, {"--help"}).out;
  constexpr std::size_t kTextColumn = 24;
  // Must match the help text exactly, with its line end: its length is used below to find where
  // the first row begins.
  const std::string options_head = "Options, anywhere on the command line (-- ends them):\n";
  const std::size_t from = help.find(options_head);
  // A fatal check, because the positions computed from here would be meaningless if the heading
  // were not found.
  ASSERT_NE(from, std::string::npos);
  // The first empty line after the heading ends the table, so the option rows may not have an
  // empty line among them.
  const std::size_t to = help.find("\n\n", from);
  // The + 1 keeps the line end of the last row, without which the loop would not see that row.
  // With the heading of 54 characters at 100 and the empty line found at 1000, the view covers 154
  // to 1000, which is 847 characters. It points into help, which has to outlive it.
  std::string_view rows(help.data() + from + options_head.size(), to - from - options_head.size() + 1);
  int names = 0;
  // Each round cuts one row off the front and searches again, so the loop ends when no line end is
  // left.
  for (std::size_t end = rows.find('\n'); end != std::string_view::npos; end = rows.find('\n')) {
    const std::string_view row = rows.substr(0, end);
    rows.remove_prefix(end + 1);
    SCOPED_TRACE(std::string(row));
    // A row that names an option starts with a dash after two blanks, or with a long name after
    // six. A row that only continues a text has blanks up to the text column and fits neither
    // form.
    const bool named = row.starts_with("  -") || row.starts_with("      --");
    names += named ? 1 : 0;
    // A long name alone, its text on the next line: nothing but the name and its value.
    if (named && row.find("  ", 6) == std::string_view::npos) {
      // The search for two blanks starts at 6, past the indent, so it finds the gap between a name
      // and its text. No gap means that the name stands alone on its row.
      const std::string_view name = row.substr(row.find("--"));
      // One blank is allowed for an option with a value, as in "--name VALUE". A second one would
      // mean that text had been put on the row after a single blank.
      EXPECT_LE(std::count(name.begin(), name.end(), ' '), 1);
      // The text of this option is on the next row, which is then checked as a row without a name.
      continue;
    }
    // Fatal, since the next lines read columns 22 to 24 and a shorter row would be read past its
    // end.
    ASSERT_GT(row.size(), kTextColumn);
    // Together with the next check this fixes the column from both sides: 22 and 23 are blank and
    // 24 is not. A text one column early or late fails one of the two.
    EXPECT_EQ(row.substr(kTextColumn - 2, 2), "  ");
    EXPECT_NE(row[kTextColumn], ' ');
    if (!named) {
      // Columns 22 and 23 alone would let stray text further left go unseen, so a row without a
      // name must be blank all the way to 24.
      EXPECT_EQ(row.find_first_not_of(' '), kTextColumn);
    }
  }
  // Changes with the option list: an option added to or dropped from the help text needs a new
  // number here. It also keeps the test from passing when the loop finds no option rows at all.
  EXPECT_EQ(names, 18);
}

// A dash and a letter are options, combined as getopt combines them; a dash and a digit begin
// an address.
TEST(Options, ShortOptionGrammar) {
  // With -q the header, the progress text and the skip line are gone, so -q is seen to work by
  // their absence and -n by the "(dry run)" marks. A cluster that lost one of its letters would
  // fail.
  const std::string quiet_dry_run = "CRASHing #1 to 250/10.0 (dry run)\r\n"
                                    "\r\nMessages modified - 1 (dry run)\r\n"
                                    "Elapsed Time      - 00:00:00\r\n";
  // A lone letter is named as it is. One inside a cluster is named with the cluster, as in "-x in
  // -nx", so the caller passes both.
  const auto unknown = [](const std::string& what) {
    return "novra: unknown option " + what + " (see novra --help)\n";
  };
  // A cluster is read from the left and stops at the first letter that is no option: -crash fails
  // at c, -nx at x. After "--" the same -nq is a DOS word, made upper case, and since no net comes
  // before it everything from there on is dropped. That run scans nothing and yet exits with 0.
  check({
      {"combined", {"-nq", "250/10", "/C"}, quiet_dry_run, kOnePassedOverNamed, 1},
      {"combined the other way", {"-qn", "250/10", "/C"}, quiet_dry_run, kOnePassedOverNamed, 1},
      {"apart", {"-q", "-n", "250/10", "/C"}, quiet_dry_run, kOnePassedOverNamed, 1},
      {"with a long one between", {"-q", "--no-pause", "-n", "250/10", "/C"}, quiet_dry_run,
       kOnePassedOverNamed, 1},
      {"unknown", {"-x", "250/10", "/C"}, "", unknown("-x"), 64},
      {"lower-case v", {"-v"}, "", unknown("-v"), 64},
      {"unknown upper case", {"-Q", "250/10", "/C"}, "", unknown("-Q"), 64},
      {"unknown in a cluster", {"-nx", "250/10", "/C"}, "", unknown("-x in -nx"), 64},
      {"a word", {"-crash", "250/10", "/C"}, "", unknown("-c in -crash"), 64},
      {"version in a cluster", {"-nV", "250/10", "/C"}, "novra 1.0.0\n", "", 0},
      {"after the options end", {"--", "-nq", "250/10", "/C"},
       "Command line error\r\n" + header_lines("NETMAIL\\") + usage_screen() + summary(0),
       "novra: command line error: -NQ has no net before it, so it and everything after it were "
       "dropped and nothing was scanned: write the first address as NET/NODE\n",
       0},
      {"a dash and a digit", {"-q", "-1/0", "/C"}, summary(0), kOnePassedOverNamed, 0},
  });
}

// Options stand anywhere, as GNU getopt permutes them: before, between and after the addresses
// and the switches, the run is the one with the option in front.
TEST(Options, StandAnywhereUntilTheirEnd) {
  // Holds options with and without a value, and both ways to give one, as two words or with "=".
  // An option of two words is moved as a pair, so its value stays behind it.
  const std::vector<std::vector<std::string>> options = {
      {"--dry-run"}, {"-n"}, {"-q"}, {"-nq"}, {"--plain"}, {"--exit-status"},
      {"--netmail", "NETMAIL"}, {"--netmail=NETMAIL"}, {"--zone", "2"}, {"--no-pause"},
  };
  for (const std::vector<std::string>& option : options) {
    // Position 0 is the front and 3 is after the switches. For --zone 2 at position 2 the result
    // is 250/10 20 --zone 2 /C. The cast is there because iterator offsets are signed.
    const auto with_option_at = [&](std::size_t at) {
      std::vector<std::string> args = {"250/10", "20", "/C"};
      args.insert(args.begin() + static_cast<std::ptrdiff_t>(at), option.begin(), option.end());
      return args;
    };
    // Kept beyond the run, because the files it leaves are the measure for the runs below, along
    // with its output.
    MemoryFileSystem front_fs = folder();
    const RunResult front = run_whole(front_fs, with_option_at(0));
    // Starts at 1, since position 0 is the front run itself, and goes up to 3, the number of DOS
    // words.
    for (std::size_t at = 1; at <= 3; ++at) {
      SCOPED_TRACE(option.front() + " at " + std::to_string(at));
      MemoryFileSystem fs = folder();
      const RunResult r = run_whole(fs, with_option_at(at));
      EXPECT_EQ(r.out, front.out);
      EXPECT_EQ(r.err, front.err);
      EXPECT_EQ(r.exit_code, front.exit_code);
      // Catches an option that changes no output: --no-pause shows its effect in the pauses and
      // not in the text.
      EXPECT_EQ(r.pauses, front.pauses);
      // The same files must be left behind, so a -n written last has to hold back the writes just
      // as one written first does.
      EXPECT_EQ(fs.files(), front_fs.files());
    }
  }
  // Message 2 is for 250/11, so it shows its progress text and nothing more. Message 3 is still
  // named as skipped although nothing is written.
  const std::string dry_run = header_lines("NETMAIL\\") + progress("1") +
                              "CRASHing #1 to 250/10.0 (dry run)\r\n" + progress("2") +
                              kReadOnly3 + end_of_scan() +
                              "\r\nMessages modified - 1 (dry run)\r\n"
                              "Elapsed Time      - 00:00:00\r\n";
  // A --zone at the very end gets the same text as a --zone 0, not the general one about a missing
  // value. After "--" a -n is no option but an address -N behind the switches: it is dropped, and
  // the run does change message 1.
  check({
      // Written after the switches, a dry run stays a dry run: nothing is changed.
      {"--dry-run last", {"250/10", "/C", "--dry-run"}, dry_run, kOnePassedOver, 1},
      {"-n last", {"250/10", "/C", "-n"}, dry_run, kOnePassedOver, 1},
      {"a value last", {"-q", "250/10", "/C", "--netmail", "NETMAIL"},
       "CRASHing #1 to 250/10.0\r\n" + summary(1), kOnePassedOverNamed, 1},
      {"an option error last", {"250/10", "/C", "--zone"}, "",
       "novra: option --zone needs a zone number from 1 to 32767 (see novra --help)\n", 64},
      {"help last", {"250/10", "/C", "--version"}, "novra 1.0.0\n", "", 0},
      // After "--" every argument is the DOS command line's, one beginning with a dash too.
      {"-- before an address with a dash", {"-q", "250/10", "--", "-X/1", "/C"},
       "CRASHing #1 to 250/10.0\r\n" + summary(1), kOnePassedOverNamed, 1},
      {"-- before the switches", {"-q", "250/10", "--", "/C", }, "CRASHing #1 to 250/10.0\r\n" +
       summary(1), kOnePassedOverNamed, 1},
      {"an option after --", {"-q", "250/10", "--", "/C", "-n"},
       "Command line error\r\nCRASHing #1 to 250/10.0\r\n" + summary(1),
       "novra: address -N after the switches was dropped: write the addresses first\n" +
           kOnePassedOverNamed,
       1},
      {"the same address without --", {"-q", "250/10", "-X/1", "/C"}, "",
       "novra: unknown option -X in -X/1 (see novra --help)\n", 64},
      // A dash and a digit is an address wherever it stands.
      {"a dash and a digit later", {"-q", "250/10", "-1/0", "/C"},
       "CRASHing #1 to 250/10.0\r\n" + summary(1), kOnePassedOverNamed, 1},
  });
}

// An unknown option or switch gets the one that is near, as git names the command meant.
TEST(Options, UnknownOptionsAndSwitchesGetWhatIsNear) {
  // Here a near name exists, and the question stands before the pointer to --help. Rows without a
  // guess spell out the shorter line themselves.
  const auto unknown = [](const std::string& what, const std::string& meant) {
    return "novra: unknown option " + what + ": did you mean " + meant + "? (see novra --help)\n";
  };
  // A guess is not acted on: the run still stops with 64. The value after "=" is left out of the
  // name, so --lokc=ftn.lock is reported as --lokc. For a cluster the letter at fault is named,
  // but the guess is made from the whole word: -xc/xh gives /XC/XH.
  check({
      {"--dryrun", {"--dryrun", "250/10", "/C"}, "", unknown("--dryrun", "--dry-run"), 64},
      {"--dry_run", {"250/10", "/C", "--dry_run"}, "", unknown("--dry_run", "--dry-run"), 64},
      {"swapped letters", {"--exit-stauts", "250/10", "/C"}, "",
       unknown("--exit-stauts", "--exit-status"), 64},
      {"the start of one", {"--busy", "5", "250/10", "/C"}, "", unknown("--busy", "--busy-wait"),
       64},
      {"a value after =", {"--lokc=ftn.lock", "250/10", "/C"}, "", unknown("--lokc", "--lock"),
       64},
      {"-C", {"250/10", "-C"}, "", unknown("-C", "/C"), 64},
      {"-c", {"250/10", "-c"}, "", unknown("-c", "/C"), 64},
      {"-H", {"250/10", "-H"}, "", unknown("-H", "/H"), 64},
      {"-xc/xh", {"250/10", "-xc/xh"}, "", unknown("-x in -xc/xh", "/XC/XH"), 64},
      {"-XCXH", {"250/10", "-XCXH"}, "", unknown("-X in -XCXH", "/XC/XH"), 64},
      {"--C", {"250/10", "--C"}, "", unknown("--C", "/C"), 64},
      // Nothing near: no guess.
      {"-C/H conflicts", {"250/10", "-C/H"}, "",
       "novra: unknown option -C in -C/H (see novra --help)\n", 64},
      {"--hold", {"--hold", "250/10", "/C"}, "", "novra: unknown option --hold (see novra --help)\n",
       64},
      {"--l", {"--l", "250/10", "/C"}, "", "novra: unknown option --l (see novra --help)\n", 64},
  });
  // The common tail of the three rows below. What follows it is the guess, which differs from row
  // to row.
  const std::string counts_as =
      ", as on DOS (the switches are /C /H /XC /XH /F)";
  // The DOS rule looks for a switch with its slash anywhere in the text. In /CF there is a /C but
  // no /F, so F does nothing. In /XCXH there is a /XC but no /XH, so Crash alone is stripped. The
  // rows for 250/11 act on message 2, while message 3 is still counted as passed over.
  check({
      {"/CF", {"-q", "250/10", "/CF"}, "CRASHing #1 to 250/10.0\r\n" + summary(1),
       "novra: unknown switch /CF: it holds /C, so it counts as /C" + counts_as +
           "; did you mean /C/F?\n" + kOnePassedOverNamed,
       1},
      {"/XCXH", {"-q", "250/11", "/XCXH"}, "Crash bit stripped from #2 for 250/11.0\r\n" + summary(1),
       "novra: unknown switch /XCXH: it holds /XC, so it counts as /XC" + counts_as +
           "; did you mean /XC/XH?\n" + kOnePassedOverNamed,
       1},
      {"/HX", {"-q", "250/11", "/HX"}, " HOLDing #2 for 250/11.0\r\n" + summary(1),
       "novra: unknown switch /HX: it holds /H, so it counts as /H" + counts_as +
           "; did you mean /XH?\n" + kOnePassedOverNamed,
       1},
  });
}

// A switch written without its slash counts by the DOS rule wherever it stands, and is said.
TEST(Diagnostics, ASwitchWithoutItsSlashIsSaid) {
  // Begins the line for a last word without a slash in front. The word follows as typed, or in
  // upper case with the net it was given.
  const std::string last_word = "novra: the last word ";
  // A bare word takes the net of the address before it, and that supplies the slash: C after
  // 250/10 becomes 250/C, which holds /C. In the same way 250/XHF holds /XH but not /H, so Hold is
  // stripped and not set. The word 250/11 holds no switch, so nothing is changed. When a real
  // switch token is there too, both count, which is how 20/H after /XC ends in a conflict.
  check({
      {"a bare switch", {"-q", "250/10", "C"}, "CRASHing #1 to 250/10.0\r\n" + summary(1),
       last_word + "C (taken as 250/C) stands for the switches but does not begin with /: it "
                   "holds /C, so it counts as /C, as on DOS: write /C\n" + kOnePassedOverNamed,
       1},
      {"bare switches together", {"-q", "250/10", "xhf"},
       "Hold bit stripped from #1 for 250/10.0\r\n" + summary(1),
       last_word + "XHF (taken as 250/XHF) stands for the switches but does not begin with /: "
                   "it holds /XH, so it counts as /XH, as on DOS: write /XH/F\n" +
           kOnePassedOverNamed,
       1},
      {"an address holding a switch", {"-q", "250/10", "20/H"}, " HOLDing #1 for 250/10.0\r\n" +
       summary(1),
       last_word + "20/H stands for the switches but does not begin with /: it holds /H, so it "
                   "counts as /H, as on DOS: write /H\n" + kOnePassedOverNamed,
       1},
      {"an address in the switches' place", {"-q", "250/10", "250/11"}, summary(0),
       last_word + "250/11 stands for the switches but does not begin with /: it holds no "
                   "switch, and is not used as an address: write the switches last, as in /C\n"
                   "novra: no action switch (/C, /H, /XC or /XH) on the command line: no message "
                   "is changed\n" + kOnePassedOverNamed,
       0},
      {"an address holding a switch after the switches", {"-q", "250/10", "/XC", "20/H"},
       "Switch conflict\r\n",
       "novra: address 20/H after the switches is not used as an address: write the addresses "
       "first\nnovra: address 20/H holds /H, so it counts as /H too, as on DOS: write node "
       "numbers as digits\nnovra: switch conflict: /H and /XC cannot go together, so the run "
       "stopped at the first message and changed nothing: give /C or /H alone, or /XC, /XH or "
       "/XC/XH alone\n",
       0},
      {"a bare switch before the switches", {"-q", "250/10", "C", "/XH"}, "Switch conflict\r\n",
       "novra: address 250/C holds /C, so it counts as /C too, as on DOS: write node numbers as "
       "digits\nnovra: switch conflict: /C and /XH cannot go together, so the run stopped at the "
       "first message and changed nothing: give /C or /H alone, or /XC, /XH or /XC/XH alone\n",
       0},
  });
}

TEST(Options, EachOptionAndTheCombinationsThatMatter) {
  // The full report of the usual run, up to the summary. Options that name the store folder()
  // already uses must give the very same bytes.
  const std::string scan = header_lines("NETMAIL\\") + kCrashed1 + progress("2") + kReadOnly3 +
                           end_of_scan();
  // --plain changes the line ends to LF and leaves out the progress text as well. A configuration
  // that cannot be read stops the run with 78 even without --exit-status, while a missing netmail
  // folder is reported, summed up and left at exit 0.
  check({
      {"none", {"250/10", "/C"}, scan + summary(1), kOnePassedOver, 1},
      {"--", {"--", "250/10", "/C"}, scan + summary(1), kOnePassedOver, 1},
      {"an address that looks like a short option", {"-1/0", "/C"},
       header_lines("NETMAIL\\") + progress("1") + progress("2") + kReadOnly3 + end_of_scan() +
           summary(0),
       kOnePassedOver, 0},
      {"dry run",
       {"--dry-run", "250/10", "/C"},
       header_lines("NETMAIL\\") + progress("1") + "CRASHing #1 to 250/10.0 (dry run)\r\n" +
           progress("2") + kReadOnly3 + end_of_scan() +
           "\r\nMessages modified - 1 (dry run)\r\nElapsed Time      - 00:00:00\r\n",
       kOnePassedOver, 1},
      {"plain",
       {"--plain", "250/10", "/C"},
       "NOVRA 1.0 - Crash/Hold flags for FidoNet netmail\n\n"
       "Sets or strips Crash and Hold on unsent *.MSG messages\n\n"
       "Scanning NETMAIL\\ ...\n\n"
       "CRASHing #1 to 250/10.0\n\nSkipping #3 DOS Read-Only bit set\nEnd of Scan \n\n"
       "Messages modified - 1\nElapsed Time      - 00:00:00\n",
       kOnePassedOver, 1},
      {"quiet", {"--quiet", "250/10", "/C"}, "CRASHing #1 to 250/10.0\r\n" + summary(1),
       kOnePassedOverNamed, 1},
      {"quiet plain dry run",
       {"-q", "--plain", "-n", "250/10", "/C"},
       "CRASHing #1 to 250/10.0 (dry run)\n\nMessages modified - 1 (dry run)\n"
       "Elapsed Time      - 00:00:00\n",
       kOnePassedOverNamed, 1},
      {"quiet keeps errors", {"-q", "250/10", "/C/H"}, "Switch conflict\r\n", kConflictCH, 0},
      {"netmail", {"--netmail", "NETMAIL", "250/10", "/C"}, scan + summary(1), kOnePassedOver, 1},
      {"config", {"--config", "NOVRA.CFG", "250/10", "/C"}, scan + summary(1), kOnePassedOver, 1},
      {"a config that cannot be read", {"--config", "missing.cfg", "250/10", "/C"}, "",
       "novra: cannot use missing.cfg as the configuration: no such file\n", 78},
      {"a netmail folder that is not there", {"--netmail", "nowhere", "250/10", "/C"},
       header_lines("nowhere\\") + kNoFiles + summary(0),
       "novra: netmail folder \"nowhere\" does not exist: no message is found\n", 0},
  });
}

TEST(Options, ExitStatusesForScripts) {
  // With --exit-status the number no longer counts changed messages. The 1 in the first row stands
  // for the message passed over, and a conflict, which exits with 0 without the option, gives 64.
  // The missing netmail folder likewise goes from 0 to 78. The diagnostics themselves are the same
  // as without it.
  check({
      {"passed over", {"--exit-status", "-q", "250/10", "/C"},
       "CRASHing #1 to 250/10.0\r\n" + summary(1), kOnePassedOverNamed, 1},
      {"no action switch after all", {"--exit-status", "-q", "250/11", "/XQ"}, summary(0),
       "novra: unknown switch /XQ: it holds none of the switches /C /H /XC /XH /F, so it does "
       "nothing\n"
       "novra: no action switch (/C, /H, /XC or /XH) on the command line: no message is changed\n" +
           kOnePassedOverNamed,
       64},
      {"one word", {"--exit-status", "250/10"}, usage_screen() + summary(0), kIncomplete, 64},
      {"no action switch", {"--exit-status", "-q", "250/10", "/Q"}, summary(0),
       "novra: unknown switch /Q: it holds none of the switches /C /H /XC /XH /F, so it does "
       "nothing\n"
       "novra: no action switch (/C, /H, /XC or /XH) on the command line: no message is changed\n" +
           kOnePassedOverNamed,
       64},
      {"conflict", {"--exit-status", "-q", "250/10", "/C/H"}, "Switch conflict\r\n", kConflictCH,
       64},
      {"missing folder", {"--exit-status", "-q", "--netmail", "gone", "250/10", "/C"},
       summary(0), "novra: netmail folder \"gone\" does not exist: no message is found\n", 78},
      {"a folder as the configuration", {"--exit-status", "--config", "NETMAIL", "250/10", "/C"},
       "", "novra: cannot use NETMAIL as the configuration: it cannot be read as a text file\n",
       78},
  });
}

TEST(Options, ExitStatusOfAnErrorReportAndOfNothingPassedOver) {
  // Has no NOVRA.CFG, so the current folder is scanned and 1.MSG is found there. The file is added
  // at the end of the test, as it would turn the earlier runs away from that folder.
  MemoryFileSystem fs;
  fs.add_file("1.MSG", make_message({}));
  // One message is changed and none is passed over, so the status is 0 where a run without the
  // option would give 1.
  EXPECT_EQ(run_whole(fs, {"--exit-status", "250/10", "/C"}).exit_code, 0);
  FaultyFileSystem faulty(fs);
  // The fault is tied to the first read of 1.MSG, so the run starts its scan and fails in the
  // middle of it.
  faulty.add(first_fails(FsCall::kRead, SysErr::kIo, "1.MSG"));
  const RunResult r = run_whole(faulty, {"--exit-status", "250/10", "/C"});
  // Just the end is compared, because the report has its usual lines before the error. The whole
  // text is printed when the check fails.
  EXPECT_TRUE(r.out.ends_with(error_report("57", "1090"))) << r.out;
  EXPECT_EQ(r.exit_code, 74);
  // An empty configuration file is not the same as none: the run does not fall back to the current
  // folder but ends with 78.
  fs.add_file("NOVRA.CFG", "");
  EXPECT_EQ(run_whole(fs, {"--exit-status", "250/10", "/C"}).exit_code, 78);
}

// --quiet shows no skip line: the count names the messages passed over, the first ten of them.
TEST(Options, QuietNamesTheMessagesPassedOver) {
  // The counts lie around the limit of ten names. The short file is passed over as well, so 9
  // read-only messages make exactly ten and all are named. With 11 there are twelve: ten are
  // named, and #11R and #9SHORT become "and 2 more".
  const struct {
    int read_only;
    std::string err;
  } cases[] = {
      {2, "novra: 3 messages were passed over: #1R, #2R, #9SHORT\n"},
      {9, "novra: 10 messages were passed over: #1R, #2R, #3R, #4R, #5R, #6R, #7R, #8R, #9R, "
          "#9SHORT\n"},
      {11, "novra: 12 messages were passed over: #1R, #2R, #3R, #4R, #5R, #6R, #7R, #8R, #9R, "
           "#10R and 2 more\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read_only);
    MemoryFileSystem fs;
    fs.add_file("NOVRA.CFG", "NETMAIL\r\n");
    for (int i = 1; i <= c.read_only; ++i) {
      // The last argument takes away the owner write bit, which is why these are passed over
      // although their address matches.
      fs.add_file("NETMAIL/" + std::to_string(i) + "R.MSG", make_message({}), false);
    }
    // The one message that can be changed. It keeps the standard output the same in all rows,
    // however many are passed over.
    fs.add_file("NETMAIL/1.MSG", make_message({}));
    // Passed over for another reason than the write bit, so the list is seen to hold both kinds.
    // The name is in lower case here and in upper case in the diagnostic.
    fs.add_file("NETMAIL/9short.MSG", "too short for a header");
    const RunResult quiet = run_whole(fs, {"-q", "250/10", "/C"});
    EXPECT_EQ(quiet.out, "CRASHing #1 to 250/10.0\r\n" + summary(1));
    EXPECT_EQ(quiet.err, c.err);
    // Shown, the skip lines name them.
    const RunResult shown = run_whole(fs, {"250/10", "/C"});
    // The added one is 9short.MSG: 2 read-only messages give 3. This second run finds 1.MSG with
    // its flag already set by the first, and that does not add to the count.
    EXPECT_EQ(shown.err, "novra: " + std::to_string(c.read_only + 1) +
                             " messages were passed over\n");
  }
}

TEST(Options, NoPauseSkipsEveryFixedPause) {
  MemoryFileSystem fs = folder();
  // The order and the lengths are fixed exactly, so a pause added, dropped or moved anywhere in
  // the run shows here.
  EXPECT_EQ(run_whole(fs, {"250/10", "/C"}).pauses, (std::vector<uint32_t>{144, 5, 5, 5}));
  // Uses the files the run above has changed, which does no harm, as the pauses are all that is
  // looked at.
  EXPECT_TRUE(run_whole(fs, {"--no-pause", "250/10", "/C"}).pauses.empty());
}

TEST(Options, ZonedAddresses) {
  MemoryFileSystem fs;
  fs.add_file("1.MSG", make_message({.text = "\x01INTL 2:250/10 2:250/1\rHello\r"}));
  fs.add_file("2.MSG", make_message({.text = "\x01INTL 1:250/10 2:250/1\rHello\r"}));
  fs.add_file("3.MSG", make_message({}));  // no INTL line
  // A message without a zone is not guessed at: it stays unmatched, and the operator is told why
  // and how to change that.
  const std::string zone_unknown =
      "novra: #3 has no INTL line, so its zone is unknown: zoned addresses do not match such "
      "messages (give the node's own zone with --zone N)\n";
  // A dry run, so that the next run finds the flags as they were made and can report message 1
  // again.
  const RunResult r = run_whole(fs, {"-q", "--dry-run", "2:250/10", "/C"});
  EXPECT_EQ(r.out, "CRASHing #1 to 2:250/10.0 (dry run)\r\n"
                   "\r\nMessages modified - 1 (dry run)\r\nElapsed Time      - 00:00:00\r\n");
  EXPECT_EQ(r.err, kNoConfig + zone_unknown);
  // With the node's own zone given, message 3 counts as zone 2 and matches. Message 2 still does
  // not, because its INTL line says zone 1 and goes before --zone.
  const RunResult own = run_whole(fs, {"-q", "--zone", "2", "2:250/10", "/C"});
  EXPECT_EQ(own.out, "CRASHing #1 to 2:250/10.0\r\nCRASHing #3 to 2:250/10.0\r\n" + summary(2));
  // Without a zone every message to 250/10 matches, as on DOS.
  EXPECT_EQ(run_whole(fs, {"-q", "-n", "250/10", "/H"}).exit_code, 3);
}

TEST(Options, LockIsHeldForTheRunAndWaitedForBoundedly) {
  MemoryFileSystem fs = folder();
  // The run takes its time from this clock, so the two seconds pass without a real wait and the
  // number of tries can be counted.
  FakeClock clock;
  // Stands for another program that keeps the lock through the whole run, so the wait has to run
  // out.
  fs.hold_lock("ftn.lock");
  const RunResult busy = run_whole(fs, {"--lock", "ftn.lock", "--lock-wait", "2", "250/10", "/C"},
                                   {.clock = &clock});
  // The lock comes before everything else: without it not even the header is written.
  EXPECT_EQ(busy.out, "");
  // The wait is said when it begins, as the netmail folder's and a base's are.
  EXPECT_EQ(busy.err,
            "novra: another program holds the lock of ftn.lock: waiting up to 2 seconds\n"
            "novra: could not lock ftn.lock within 2 seconds: another program holds it\n");
  EXPECT_EQ(busy.exit_code, 75);
  EXPECT_EQ(clock.now(), 36u);  // a try each tick: 2 x 18.2 ticks
  // The whole wait is made of pauses of one tick. Their sum is the 36 on the clock, so no other
  // pause was made before the run gave up.
  EXPECT_EQ(busy.pauses, std::vector<uint32_t>(36, 1));
  // Compared with a newly built folder, as no copy was taken before the run: waiting in vain must
  // leave the message untouched.
  EXPECT_EQ(fs.file("NETMAIL/1.MSG"), folder().file("NETMAIL/1.MSG"));

  // A separate set of files in which nobody holds the lock and the lock file does not exist yet.
  MemoryFileSystem free = folder();
  const RunResult held = run_whole(free, {"-q", "--lock", "ftn.lock", "250/10", "/C"});
  EXPECT_EQ(held.out, "CRASHing #1 to 250/10.0\r\n" + summary(1));
  EXPECT_EQ(held.exit_code, 1);
  EXPECT_FALSE(free.is_locked("ftn.lock"));  // given up at the end
  EXPECT_TRUE(free.exists("ftn.lock"));     // made as flock(1) makes it
}

TEST(Diagnostics, TheDosCommandLineAsItWasWithAWordOnStandardError) {
  // A word with its own net is kept out of the addresses but is no command line error. A bare
  // number such as 300 is dropped, with the DOS error line on standard output.
  const std::string after_switches =
      "novra: address 250/10 after the switches is not used as an address: write the addresses "
      "first\n";
  const std::string dropped =
      "novra: address 300 after the switches was dropped: write the addresses first\n";
  // In the first row no address is left, so nothing matches and the status is 0. In the second the
  // address before the switch still counts, so the run goes on after the error line and changes
  // message 1.
  check({
      {"address after the switch", {"/C", "250/10"},
       header_lines("NETMAIL\\") + progress("1") + progress("2") + kReadOnly3 + end_of_scan() +
           summary(0),
       after_switches + kOnePassedOver, 0},
      {"dropped after the switch", {"-q", "250/10", "/C", "300"},
       "Command line error\r\nCRASHing #1 to 250/10.0\r\n" + summary(1),
       dropped + kOnePassedOverNamed, 1},
      {"unknown switch", {"-q", "250/10", "/C/Z"}, "CRASHing #1 to 250/10.0\r\n" + summary(1),
       "novra: unknown switch /Z: it holds none of the switches /C /H /XC /XH /F, so it does "
       "nothing\n" + kOnePassedOverNamed, 1},
  });
}

// A line feed ends NOVRA.CFG's first line as a CR does: a Linux editor's file names the folder
// on its first line, where the DOS rule glued the next line on. CR LF files read as they did.
TEST(Diagnostics, NovraCfgWithTheLineEndsOfAnyEditor) {
  // The folder name is the same in every row, and so is the expected run. What differs is what
  // ends the name: a line end of some kind, a comma or blanks.
  const struct {
    const char* name;
    std::string config;
  } cases[] = {
      {"LF", "NETMAIL\n# netmail of 2:250/1\n"},
      {"LF alone", "NETMAIL\n"},
      {"CR LF", "NETMAIL\r\n# netmail of 2:250/1\r\n"},
      {"LF, then CR LF", "NETMAIL\n# netmail\r\n"},
      {"CR LF, then LF", "NETMAIL\r\n# netmail\n"},
      {"LF CR", "NETMAIL\n\r# netmail\n\r"},
      {"a comment after a comma", "NETMAIL, netmail of 2:250/1\nsecond\n"},
      {"blanks before the LF", "  NETMAIL  \nsecond\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs = folder();
    // Takes the place of the NOVRA.CFG that folder() made, while the messages in NETMAIL stay.
    fs.add_file("NOVRA.CFG", c.config);
    const RunResult r = run_whole(fs, {"250/10", "/C"});
    EXPECT_EQ(r.out, header_lines("NETMAIL\\") + kCrashed1 + progress("2") + kReadOnly3 +
                         end_of_scan() + summary(1));
    EXPECT_EQ(r.err, kOnePassedOver);
    EXPECT_EQ(r.exit_code, 1);
  }
  // The folder of the file the operator saw fail: its first line, not both lines glued.
  MemoryFileSystem fs;
  // No such folder is in this file system, so the diagnostic shows the name exactly as it was
  // read. Anything of the second line would appear between the quotes.
  fs.add_file("NOVRA.CFG", "/var/spool/ftn/netmail\n# netmail of 2:250/1\n");
  const RunResult r = run_whole(fs, {"-q", "250/10", "/C"});
  EXPECT_EQ(r.err,
            "novra: netmail folder \"/var/spool/ftn/netmail\" does not exist: no message is "
            "found\n");
  // A first line that is empty names no folder, whatever ends it.
  fs.add_file("NOVRA.CFG", "\nNETMAIL\n");
  EXPECT_EQ(run_whole(fs, {"-q", "250/10", "/C"}).out, error_report("62", "2", false));
}

// A token that is no switch still counts by the DOS substring rule: the line says as what.
TEST(Diagnostics, WhatATokenThatIsNoSwitchIsTakenAs) {
  // Used where a token holds no switch at all. The rows that do hold one name it and say what it
  // counts as.
  const std::string none = ": it holds none of the switches /C /H /XC /XH /F, so it does nothing\n";
  // In /XCH the H has no slash before it, so /XC is all that is found. /FILES holds /F and, added
  // to /C, leaves message 1 unchanged, while the /Q in /C/Q has no effect and the message gets its
  // flag. The bare H becomes 250/H, which adds /H to the /C given and makes a conflict.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string out;
    std::string err;
  } cases[] = {
      {"/CRASH", {"-q", "250/10", "/CRASH"}, "CRASHing #1 to 250/10.0\r\n" + summary(1),
       "novra: unknown switch /CRASH: it holds /C, so it counts as /C, as on DOS (the switches "
       "are /C /H /XC /XH /F)\n"},
      {"/HOLD", {"-q", "250/10", "/HOLD"}, " HOLDing #1 for 250/10.0\r\n" + summary(1),
       "novra: unknown switch /HOLD: it holds /H, so it counts as /H, as on DOS (the switches are "
       "/C /H /XC /XH /F)\n"},
      {"/XCH", {"-q", "250/10", "/XCH"}, "Crash bit stripped from #1 for 250/10.0\r\n" + summary(1),
       "novra: unknown switch /XCH: it holds /XC, so it counts as /XC, as on DOS (the switches "
       "are /C /H /XC /XH /F)\n"},
      {"/C/FILES", {"-q", "250/10", "/C/FILES"}, summary(0),
       "novra: unknown switch /FILES: it holds /F, so it counts as /F, as on DOS (the switches "
       "are /C /H /XC /XH /F)\n"},
      {"/C/Q", {"-q", "250/10", "/C/Q"}, "CRASHing #1 to 250/10.0\r\n" + summary(1),
       "novra: unknown switch /Q" + none},
      {"a bare node H", {"-q", "250/11", "H", "/C"}, "Switch conflict\r\n",
       "novra: address 250/H holds /H, so it counts as /H too, as on DOS: write node numbers as "
       "digits\nnovra: switch conflict: /C and /H cannot go together, so the run stopped at the "
       "first message and changed nothing: give /C or /H alone, or /XC, /XH or /XC/XH alone\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Not folder(): with a single writable message nothing is passed over, so standard error holds
    // the line about the token and no count after it.
    MemoryFileSystem fs;
    fs.add_file("NOVRA.CFG", "NETMAIL\r\n");
    fs.add_file("NETMAIL/1.MSG", make_message({}));
    const RunResult r = run_whole(fs, c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(Diagnostics, TheMissingFolderAsTheOperatorNamedIt) {
  // The name is quoted as it was written, with the slash or backslash at its end if it had one.
  // From NOVRA.CFG it ends at the comma, so the remark behind it is not shown.
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* cfg;  // nullptr: none
    std::string err;
  } cases[] = {
      {"from NOVRA.CFG", {"-q", "250/10", "/C"}, "/srv/nm\r\n",
       "novra: netmail folder \"/srv/nm\" does not exist: no message is found\n"},
      {"with its own backslash", {"-q", "250/10", "/C"}, "C:\\NM\\, the netmail\r\n",
       "novra: netmail folder \"C:\\NM\\\" does not exist: no message is found\n"},
      {"from --netmail", {"-q", "--netmail", "gone/", "250/10", "/C"}, nullptr,
       "novra: netmail folder \"gone/\" does not exist: no message is found\n"},
      {"a file", {"-q", "--netmail", "afile", "250/10", "/C"}, nullptr,
       "novra: netmail folder \"afile\" is not a folder: no message is found\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    // Rows with --netmail have no NOVRA.CFG. Their diagnostics show that no word is said about the
    // missing file when the folder is named by the option.
    if (c.cfg != nullptr) fs.add_file("NOVRA.CFG", c.cfg);
    // Needed by the last row, where the name exists but is a file. It is there in the other rows
    // too, which do not name it.
    fs.add_file("afile", "");
    const RunResult r = run_whole(fs, c.args);
    EXPECT_EQ(r.out, summary(0));
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
}  // namespace novra
