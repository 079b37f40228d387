// Taking and splitting the command line, and what the switches ask for.
#include "cli/command_line.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

// Joins the arguments with command_tail and splits the result. value() needs a tail, so arguments
// passed here must stay within the text limit.
SplitResult split(const std::vector<std::string>& args) {
  return split_command_line(command_tail(args).value());
}

TEST(CommandTail, UpperCasedTrimmedAndCutAtACr) {
  // The empty argument adds nothing, not even a blank, and only ASCII letters are upper-cased: the
  // byte E9 comes through unchanged.
  EXPECT_EQ(command_tail({"", " 275/100", "/c\xe9  "}), "275/100 /C\xe9");
  // The cut ends the whole tail, not just its argument, so the "x" after it is lost too.
  EXPECT_EQ(command_tail({"250/10", std::string("/c\r/h"), "x"}), "250/10 /C");
  // The length 5 keeps the NUL and the "/h" behind it in the string; without it the literal would
  // end at "/c" and test no cut.
  EXPECT_EQ(command_tail({"250/10", std::string("/c\0/h", 5)}), "250/10 /C");
}

TEST(CommandTail, PastTheTextLimitIsNone) {
  // The joining blank counts towards the limit: 20,000 + 1 + 20,000 is 40,001 bytes, while 16,383
  // + 1 + 16,383 is exactly 32,767 and still fits.
  EXPECT_FALSE(command_tail({std::string(20000, 'A'), std::string(20000, 'B')}));
  EXPECT_TRUE(command_tail({std::string(16383, 'A'), std::string(16383, 'B')}));
}

TEST(SplitCommandLine, Table) {
  const struct {
    std::vector<std::string> args;
    // The tail after expansion: a word without a net takes the net before it, so "200" after
    // "275/100" stands here as "275/200".
    std::string tail;
    // The tail's words without the last, whatever they look like: "275/100 /C /F" gives "/C" as an
    // address. A tab does not part words.
    std::vector<std::string> addresses;
    bool rejected;
  } cases[] = {
      {{"275/100", "/C"}, "275/100 /C", {"275/100"}, false},
      {{"  275/100", "", "200", " /c "}, "275/100 275/200 /C", {"275/100", "275/200"}, false},
      {{"275/100.1", ".2", "/C"}, "275/100.1 275/.2 /C", {"275/100.1", "275/.2"}, false},
      {{"275/100", "300", "/C"}, "275/100 275/300 /C", {"275/100", "275/300"}, false},
      {{"275/100", "/C", "300"}, "275/100 /C", {"275/100"}, true},
      {{"100", "/C"}, "", {}, true},
      {{"275/100", "/C", "/F"}, "275/100 /C /F", {"275/100", "/C"}, false},
      {{"/C", "275/100"}, "/C 275/100", {"/C"}, false},
      {{"275/100", "275/200"}, "275/100 275/200", {"275/100"}, false},
      {{"275/100", "H", "/C"}, "275/100 275/H /C", {"275/100", "275/H"}, false},
      {{"275/100\t200", "/C"}, "275/100\t200 /C", {"275/100\t200"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    const SplitResult r = split(c.args);
    // The status stays kSplit even where every word is dropped, as for "100 /C", so a caller has
    // to look at the addresses and the dropped words as well.
    EXPECT_EQ(r.status, SplitResult::Status::kSplit);
    EXPECT_EQ(r.selection.tail, c.tail);
    EXPECT_EQ(r.selection.addresses, c.addresses);
    EXPECT_EQ(!r.dropped.empty(), c.rejected);
  }
}

// "*@DOMAIN" is every node of a network, whole in any place; a node alone with a domain is a
// node of the net before it in that network; "@" alone is a node like any.
TEST(SplitCommandLine, FiveDimensionalAddresses) {
  const struct {
    std::vector<std::string> args;
    // The last word kept is never an address. For "*@fsxnet 11 /C" only "*@FSXNET" is kept, so it
    // is that last word and the list is empty.
    std::vector<std::string> addresses;
    // In order and upper-cased. Where a node finds no net, the "/C" behind it is dropped with it.
    std::vector<std::string> dropped;
  } cases[] = {
      {{"*@fsxnet", "/C"}, {"*@FSXNET"}, {}},
      {{"250/10", "*@fsxnet", "/C"}, {"250/10", "*@FSXNET"}, {}},
      {{"2:250/10@fidonet", "11@fidonet", "12", "/C"},
       {"2:250/10@FIDONET", "2:250/11@FIDONET", "2:250/12"}, {}},
      {{"*@fsxnet", "11", "/C"}, {}, {"11", "/C"}},  // it sets no net
      {{"250/10", "*@fsxnet", "11", "/C"}, {"250/10", "*@FSXNET", "250/11"}, {}},
      {{"*@", "/C"}, {"*@"}, {}},
      {{"@fsxnet", "/C"}, {}, {"@FSXNET", "/C"}},
      {{"250/10", "@", "/C"}, {"250/10", "250/@"}, {}},
  };
  for (const auto& c : cases) {
    // Each row needs at least two arguments, or args[1] would read past the end.
    SCOPED_TRACE(c.args.front() + " " + c.args[1]);
    const SplitResult r = split(c.args);
    EXPECT_EQ(r.status, SplitResult::Status::kSplit);
    EXPECT_EQ(r.selection.addresses, c.addresses);
    EXPECT_EQ(r.dropped, c.dropped);
  }
}

TEST(SplitCommandLine, FewerThanTwoWordsAndExpansionsPastTheLimit) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"275/100"}, {"  /C  "}}) {
    // Blanks around a lone word make no second one, and no arguments at all give the same status
    // as one.
    EXPECT_EQ(split(args).status, SplitResult::Status::kOneWord);
  }
  // Each bare node grows by its net: 6,000 of them pass 32,767 bytes.
  std::vector<std::string> args{"275/100"};
  // As typed the line has only 7 + 6,000 * 2 + 3 = 12,010 bytes, so command_tail takes it and the
  // limit is met in the splitting: "275/1" and its blank make 6 bytes, 36,000 in all.
  for (int i = 0; i < 6000; ++i) args.push_back("1");
  args.push_back("/C");
  EXPECT_EQ(split(args).status, SplitResult::Status::kTooLong);
}

TEST(SplitCommandLine, EveryAddressArgumentIsKept) {
  std::vector<std::string> args;
  for (int i = 1; i <= 250; ++i) args.push_back("1/" + std::to_string(i));
  args.push_back("/C");
  const SplitResult r = split(args);
  // Asserted, because back() on an empty list is undefined.
  ASSERT_EQ(r.selection.addresses.size(), 250u);
  EXPECT_EQ(r.selection.addresses.back(), "1/250");
}

TEST(Selection, ActionsConflictsAndTheAttachSwitch) {
  const struct {
    const char* token;
    // Set even when the switches conflict: a strip switch wins over a plain one, and hold over
    // crash, so "/XC/H" is kStripCrash and "/C/H" is kHold.
    Action action;
    // Crash together with hold, or either of them together with "/X". Two strip switches do not
    // conflict; they add up to kStripBoth.
    bool conflicting;
    // Independent of the action: "/C/F" keeps kCrash and sets this too.
    bool attach_only;
  } cases[] = {
      {"/C", Action::kCrash, false, false},       {"/H", Action::kHold, false, false},
      {"/XC", Action::kStripCrash, false, false}, {"/XH", Action::kStripHold, false, false},
      {"/XC/XH", Action::kStripBoth, false, false}, {"/XH/XC", Action::kStripBoth, false, false},
      {"/F", Action::kNone, false, true},         {"/C/H", Action::kHold, true, false},
      {"/XC/C", Action::kStripCrash, true, false}, {"/XH/C", Action::kStripHold, true, false},
      {"/XC/H", Action::kStripCrash, true, false}, {"/XH/H", Action::kStripHold, true, false},
      {"/CH", Action::kCrash, false, false},      {"/C/F", Action::kCrash, false, true},
      {"/C/H/F", Action::kHold, true, true},      {"/Q", Action::kNone, false, false},
      {"/X/C", Action::kCrash, true, false},      {"/CRASH/XH", Action::kStripHold, true, false},
      {"/HOLD", Action::kHold, false, false},     {"/FILE", Action::kNone, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    // The address comes first because a token alone would be one word and would not be split.
    const Selection s = split({"275/100", c.token}).selection;
    EXPECT_EQ(s.action, c.action);
    EXPECT_EQ(s.conflicting, c.conflicting);
    EXPECT_EQ(s.attach_only, c.attach_only);
  }
  // A switch in an address argument counts, and a bare node "H" becomes "275/H".
  EXPECT_TRUE(split({"275/100", "H", "/C"}).selection.conflicting);
  // The switch is looked for as text anywhere in the tail, so "/X" is found at the start of "/XH".
  EXPECT_TRUE(has_switch("275/100 /CRASH/XH", "/X"));
  EXPECT_FALSE(has_switch("275/100 /CRASH/XH", "/H"));  // the byte before the H is an X
}

}  // namespace
}  // namespace novra
