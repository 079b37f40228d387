// The console texts that are made from parts.
#include "app/texts.h"

#include <algorithm>

#include "base/failure.h"
#include "base/text.h"
#include "bso/try_file.h"
#include "cli/options.h"
#include "dos/message_file.h"

namespace novra::texts {

// A backspace moves the cursor without erasing anything, so the blanks overwrite the progress text
// and the second run of backspaces brings the cursor back to where the next text starts.
std::string progress_erase() {
  std::string text;
  return text.append(kBackspaces).append(kFourteenBlanks).append(kBackspaces);
}

// The reason follows the number directly, so it has to bring its own blank or colon, as
// jam_defect's text does. Neither part is escaped here: text from a file has to pass through
// shown() first.
std::string skipping(std::string_view number, std::string_view reason) {
  std::string text(1, kBell);
  return text.append("Skipping #").append(number).append(reason);
}

// Gives the words on both sides of the message number; the caller puts the number between them.
// The strip actions say "for" as they only take a flag away. An action without words of its own
// leaves the switch and gets the last pair.
ChangedWords changed_words(Action action) {
  switch (action) {
    case Action::kCrash: return {"CRASHing #", " to "};
    case Action::kHold: return {" HOLDing #", " for "};  // one blank: as long as "CRASHing #"
    case Action::kStripCrash: return {"Crash bit stripped from #", " for "};
    case Action::kStripHold: return {"Hold bit stripped from #", " for "};
    case Action::kStripBoth: return {"Hold & Crash bits stripped from #", " for "};
    case Action::kNone: break;
  }
  return {"", " for "};
}

// Only the file name is escaped here. The address and the reason go in as they are, and the reason
// brings whatever sets it apart from the name.
std::string skipping_node(std::string_view address, std::string_view file,
                          std::string_view reason) {
  std::string text(1, kBell);
  return text.append("Skipping ").append(address).append(": ").append(shown(file)).append(reason);
}

namespace {

// Only exactly 1 takes the singular: "1 packet", but "0 packets" and "2 packets". Both forms are
// given whole, so a phrase with its verb works too, as in skipped_count.
std::string counted(int64_t count, std::string_view one, std::string_view more) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : more);
}

std::string seconds_text(int seconds) { return counted(seconds, "second", "seconds"); }

}  // namespace

// One line from the action's words, the flavours before and after, and three counts. For one
// packet of 1200 bytes and no listed files it ends in "1 packet, 1200 bytes, 0 listed files".
std::string node_changed(Action action, const NodeChange& change) {
  std::string_view leading;
  switch (action) {
    case Action::kCrash: leading = "CRASHing "; break;
    case Action::kHold: leading = " HOLDing "; break;  // as long as "CRASHing "
    case Action::kStripCrash: leading = "Crash stripped from "; break;
    case Action::kStripHold: leading = "Hold stripped from "; break;
    case Action::kStripBoth: leading = "Hold & Crash stripped from "; break;
    case Action::kNone: break;
  }
  std::string text(leading);
  return text.append(change.address)
      .append(" (" + change.from + " to " + change.to + "): ")
      .append(counted(change.packets, "packet", "packets") + ", ")
      .append(counted(change.packet_bytes, "byte", "bytes") + ", ")
      .append(counted(change.listed_files, "listed file", "listed files"));
}

namespace {

// The length of a terminal control that starts `text` in its UTF-8 form, 0 for none: a C1
// control (U+0080-U+009F, C2 80-C2 9F; C2 9B is CSI, C2 9D OSC) or a bidirectional embedding,
// override or isolate (U+202A-U+202E, E2 80 AA-AE; U+2066-U+2069, E2 81 A6-A9), which reorders
// what a terminal shows after it. A byte 0x80-0xFF on its own is a character of the DOS code
// page and stays.
std::size_t control_sequence(std::string_view text) {
  // Plain char may be signed, and 0xC2 would then read as -62 and match none of the values below;
  // every byte is compared as unsigned.
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // The size is tested before the second byte is read. A C2 that ends the text starts no sequence
  // and is kept as a character of its own.
  if (text.size() >= 2 && at(0) == 0xC2 && at(1) >= 0x80 && at(1) <= 0x9F) return 2;
  if (text.size() >= 3 && at(0) == 0xE2) {
    if (at(1) == 0x80 && at(2) >= 0xAA && at(2) <= 0xAE) return 3;
    if (at(1) == 0x81 && at(2) >= 0xA6 && at(2) <= 0xA9) return 3;
  }
  return 0;
}

// The 32 codes below the blank, and DEL (127), which lies apart from them at the end of ASCII.
bool is_c0_control(unsigned char byte) { return byte < 32 || byte == 127; }

// Printable ASCII alone: no control, and no byte that could start a control's UTF-8 form. Most
// numbers and addresses are that, and need no closer look.
bool is_plain(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // A false here only asks for the closer look: a byte of 0x80 or more may be a harmless
    // accented letter of the DOS code page. It is control_sequence that decides.
    if (byte < 32 || byte >= 127) return false;
  }
  return true;
}

}  // namespace

// True exactly when shown() would change the text, as both apply the same two tests at each
// position. A kind of control added to one has to be added to the other.
bool needs_showing(std::string_view text) {
  if (is_plain(text)) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_c0_control(static_cast<unsigned char>(text[i])) || control_sequence(text.substr(i)) != 0) {
      return true;
    }
  }
  return false;
}

// Makes text from a file or an argument fit for the console: each control byte becomes "^" and a
// character, each control in UTF-8 its code point, and the rest passes unchanged. A "^" already in
// the text is not marked, so the result cannot be turned back into the original for certain.
std::string shown(std::string_view text_from_file) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (is_plain(text_from_file)) return std::string(text_from_file);
  std::string text;
  text.reserve(text_from_file.size());
  for (std::size_t i = 0; i < text_from_file.size();) {
    const auto byte = static_cast<unsigned char>(text_from_file[i]);
    if (is_c0_control(byte)) {
      text += '^';
      // Flipping bit 6 gives the usual caret letter: ESC (0x1B) becomes "^[", a tab (0x09) "^I"
      // and DEL (0x7F) "^?".
      text += static_cast<char>(byte ^ 0x40);
      ++i;
      continue;
    }
    const std::size_t length = control_sequence(text_from_file.substr(i));
    // One byte is copied at a time, so a sequence that starts at the very next byte is still
    // found.
    if (length == 0) {
      text += text_from_file[i++];
      continue;
    }
    // The code point, as "<U+202E>".
    const auto next = [&](std::size_t k) {
      return static_cast<unsigned>(static_cast<unsigned char>(text_from_file[i + k]) & 0x3F);
    };
    // Puts the code point together from its UTF-8 bytes. E2 80 AE gives 0x2000 | 0 | 0x2E =
    // 0x202E, and C2 9B gives 0x80 | 0x1B = 0x9B.
    const unsigned code = length == 2 ? ((byte & 0x1Fu) << 6) | next(1)
                                      : ((byte & 0x0Fu) << 12) | (next(1) << 6) | next(2);
    text += "<U+";
    // Four hex digits, highest first, are enough as the largest code control_sequence lets through
    // is U+2069; U+009B is written "<U+009B>".
    for (int shift = 12; shift >= 0; shift -= 4) text += kHex[(code >> shift) & 0xF];
    text += '>';
    // Steps over the whole sequence; its later bytes would otherwise be copied as characters of
    // the DOS code page.
    i += length;
  }
  return text;
}

// Made to follow a message number directly, hence the blank in front. The destination is escaped
// and stands in brackets only when there is one; the reason is taken as it is.
std::string jam_defect(std::string_view reason, std::string_view destination) {
  std::string text = " ";
  text.append(reason);
  if (!destination.empty()) text.append(" (").append(shown(destination)).append(")");
  return text;
}

namespace {

// Knows two causes only: anything but kLocked reads as a denied permission. Use it only where the
// open was refused for one of these, not for a missing file or a failed device.
std::string refusal(SysErr why) {
  return why == SysErr::kLocked ? "locked by another program" : "permission denied";
}

}  // namespace

// The file is named by its path and what it was to be opened for; the run passes over it and goes
// on, which the last words tell the user.
std::string not_opened(std::string_view path, std::string_view purpose, SysErr why) {
  return "cannot open " + shown(path) + " for " + std::string(purpose) + " (" + refusal(why) +
         "): passed over";
}

std::string no_folder(std::string_view folder, SysErr why) {
  std::string_view what;
  switch (why) {
    case SysErr::kNoEntry: what = "does not exist"; break;
    case SysErr::kNotFolder: what = "is not a folder"; break;
    case SysErr::kAccessDenied: what = "cannot be read (permission denied)"; break;
    case SysErr::kNameTooLong: what = "cannot be read (its path is too long)"; break;
    case SysErr::kLinkLoop: what = "cannot be read (its path has a loop of links)"; break;
    case SysErr::kTooManyOpen: what = "cannot be read (too many files are open)"; break;
    // Errors without words of their own, a failed device among them, get the general text, so the
    // sentence is complete for any code.
    default: what = "cannot be read"; break;
  }
  return "netmail folder \"" + shown(folder) + "\" " + std::string(what) + ": no message is found";
}

// `count` is the number of all that were passed over, `named` the few of them worth naming. A
// count of 5 with 12 and 15 named gives "5 messages were passed over: #12, #15 and 3 more".
std::string skipped_count(int32_t count, const std::vector<std::string>& named, bool nodes) {
  std::string text = counted(count, nodes ? "node was" : "message was",
                             nodes ? "nodes were" : "messages were") +
                     " passed over";
  if (named.empty()) return text;
  const std::string_view mark = nodes ? "" : "#";
  for (std::size_t i = 0; i < named.size(); ++i) {
    text.append(i == 0 ? ": " : ", ").append(mark).append(shown(named[i]));
  }
  // The subtraction is unsigned, so `count` must be at least the number of names; a smaller one
  // would wrap to a huge "more".
  const auto more = static_cast<std::size_t>(count) - named.size();
  if (more > 0) text.append(" and ").append(std::to_string(more)).append(" more");
  return text;
}

// The number stands for one example of such messages, as the plural in the text says. It is put in
// unescaped, as in network_unknown.
std::string zone_unknown(std::string_view number) {
  std::string text = "#";
  return text.append(number).append(
      " has no INTL line, so its zone is unknown: zoned addresses do not match such messages "
      "(give the node's own zone with --zone N)");
}

std::string network_unknown(std::string_view number) {
  std::string text = "#";
  return text.append(number).append(
      " has no domain, so its network cannot be told: addresses with a domain select such "
      "messages on zone, net, node and point alone (binkd's configuration, with --binkd-config "
      "FILE, tells the network of a message to a domain's main zone)");
}

// Differs from network_unknown in its remedy: a node of an outbound has its zone, but was found
// through --outbound, which --binkd-config has to replace.
std::string node_network_unknown(std::string_view address) {
  return std::string("the network of node ")
      .append(address)
      .append(
          " cannot be told without binkd's configuration: addresses with a domain select such "
          "nodes on zone, net, node and point alone (give --binkd-config FILE instead of "
          "--outbound DIR)");
}

namespace {

// "/C", "/C and /H", ...
std::string switch_list(const std::vector<std::string_view>& switches) {
  std::string list;
  for (std::size_t i = 0; i < switches.size(); ++i) {
    if (i > 0) list += " and ";
    list += switches[i];
  }
  return list;
}

}  // namespace

// Tells what an unknown switch does all the same: a part in which known switches were found counts
// as those, and one without any does nothing. `part` comes without its slash, which is added here.
// The hint of what was meant ends either sentence and is left out when there is none.
std::string unknown_switch(std::string_view part, const std::vector<std::string_view>& held,
                           std::string_view meant) {
  const std::string text = "unknown switch /" + shown(part) + ": ";
  const std::string near = meant.empty() ? "" : "; did you mean " + std::string(meant) + "?";
  if (held.empty()) {
    return text + "it holds none of the switches /C /H /XC /XH /F, so it does nothing" + near;
  }
  const std::string list = switch_list(held);
  return text + "it holds " + list + ", so it counts as " + list +
         ", as on DOS (the switches are /C /H /XC /XH /F)" + near;
}

// The token stays an address and acts as switches as well, hence "too". `held` must not be empty,
// as there is no wording here for an address without switches.
std::string address_holds_switch(std::string_view token,
                                 const std::vector<std::string_view>& held) {
  const std::string list = switch_list(held);
  return "address " + shown(token) + " holds " + list + ", so it counts as " + list +
         " too, as on DOS: write node numbers as digits";
}

std::string switch_token_without_slash(std::string_view written, std::string_view taken,
                                       const std::vector<std::string_view>& held,
                                       std::string_view meant) {
  std::string text = "the last word " + shown(written);
  // Both forms are shown only when they differ, so that users recognise the word they typed in the
  // one that was used.
  if (taken != written) text += " (taken as " + shown(taken) + ")";
  text += " stands for the switches but does not begin with /: ";
  // With no switch in it the word has no effect, and `meant` is not used; the advice is then the
  // general one, to write the switches last.
  if (held.empty()) {
    return text + "it holds no switch, and is not used as an address: write the switches last, "
                  "as in /C";
  }
  const std::string list = switch_list(held);
  return text + "it holds " + list + ", so it counts as " + list + ", as on DOS: write " +
         std::string(meant);
}

// `mask` is the address to write instead, worked out by the caller; it is escaped as well, since
// it may repeat parts of what the user typed.
std::string unmatchable_address(std::string_view argument, std::string_view mask) {
  return "address " + shown(argument) +
         " can match no message: a * stands only for a whole part of an address (2:*/*.*, "
         "250/*, 250/10.*): write " + shown(mask) + " for every value of that part";
}

std::string address_without_domain(std::string_view argument) {
  return "address " + shown(argument) +
         " can match no message: after its \"@\" comes the name of a network, of letters, "
         "digits, \".\", \"-\" and \"_\" (2:250/10@fidonet, *@fsxnet)";
}

std::string no_action_switch() {
  return "no action switch (/C, /H, /XC or /XH) on the command line: no message is changed";
}

std::string incomplete_command_line() {
  return "no addresses and switches on the command line: nothing was scanned; give the "
         "addresses, then the switches (novra 250/10 /C; see novra --help)";
}

// A node alone takes the net of the address before it, and the first address has none before it.
// The text says that the later addresses were lost too, so that nobody takes the run for a partial
// one.
std::string bare_node_first(std::string_view token) {
  return "command line error: " + shown(token) +
         " has no net before it, so it and everything after it were dropped and nothing was "
         "scanned: write the first address as NET/NODE";
}

// `present` holds the switches that clash, at least two for the sentence to make sense. The run
// ends at the first message and not before, which the text tells as well.
std::string switch_conflict(const std::vector<std::string_view>& present) {
  return "switch conflict: " + switch_list(present) +
         " cannot go together, so the run stopped at the first message and changed nothing: "
         "give /C or /H alone, or /XC, /XH or /XC/XH alone";
}

// Explains an error number by what the run was doing, as one number has several causes: error 70
// is an unreadable NOVRA.CFG before the scan and a read-only file system during it. The numbers
// are written out in the texts, so they do not follow a change of the constants.
std::string error_report_told(int16_t number, Stage stage) {
  const bool before_scan = stage == Stage::kStartUp || stage == Stage::kSetUp;
  // Appended only for the stages from the scan on. Before that no message can have been changed,
  // and there is no report line to refer to.
  const std::string none_after =
      "; no message after the last report line was changed";
  switch (number) {
    case kOutOfTextSpace:
      // Tests for kStartUp alone and not `before_scan`: in kSetUp the text that grew too long is
      // the folder's path, no longer the command line.
      if (stage == Stage::kStartUp) {
        return "error 14: the command line is longer than 32767 bytes, each bare node written "
               "out with its net: too many addresses for one run; split them over several runs, "
               "or use a pattern (250/ALL, 250/10.ALL)";
      }
      return "error 14: the netmail folder's path is too long for a DOS text of 32767 bytes: "
             "name the folder by a shorter path";
    case kInputPastEnd:
      return "error 62: NOVRA.CFG in the current folder names no folder: its first line must "
             "hold the netmail folder's path, ended by CR LF";
    case kPermissionDenied:
      if (before_scan) {
        return "error 70: NOVRA.CFG in the current folder may not be read (permission denied): "
               "make it readable for the user NOVRA runs as";
      }
      // Reached only when the scan is under way, where the same number comes from writing a
      // message and no longer from reading NOVRA.CFG.
      return "error 70: the netmail folder is on a read-only file system, so the first message "
             "to change could not be written" + none_after +
             "; mount it read-write (--dry-run shows what would change)";
    case kPathAccessError:
      return "error 75: NOVRA.CFG in the current folder cannot be read as a text file (a folder, "
             "a pipe, a device, a link that loops, or no descriptor left): make it a regular "
             "file, or name the folder with --netmail DIR";
    case kDeviceIoError:
      if (before_scan) {
        return "error 57: the disk failed (I/O error) while NOVRA.CFG was read: check the disk "
               "(dmesg), then run again";
      }
      // The left side must be a std::string, as the conditional in the middle gives a plain
      // pointer and two pointers cannot be added.
      return std::string("error 57: the disk failed (I/O error) while ") +
             (stage == Stage::kScan ? "the netmail folder was listed or a message opened"
                                    : "a message's header was read") +
             none_after + "; check the disk (dmesg), then run again";
    case kWriteFault:
      // A failed write leaves open what reached the disk, so the text promises nothing about that
      // one message and speaks only for those after it.
      return "error 25: the disk failed (I/O error) while a message's attribute word was "
             "written: that message may or may not hold the new bits" + none_after +
             "; check the disk (dmesg), then run again";
    default:
      break;
  }
  // A number without a text of its own is still reported, with the promise about later messages
  // only where the scan had begun.
  return "error " + std::to_string(number) + ": the run ended" + (before_scan ? "" : none_after);
}

// The counterpart of error_report_told for an outbound. It needs no stage, as `file` names both
// the outbound and the file at which the run ended, and its promises are about nodes in place of
// messages.
std::string outbound_error_told(int16_t number, const OutboundFile& file) {
  const std::string outbound = "the outbound \"" + shown(file.outbound) + "\"";
  const std::string at = ", at " + shown(file.path);
  const std::string none_after = "; no node after the last report line was changed";
  const std::string check = "; check the disk (dmesg), then run again";
  switch (number) {
    case kPermissionDenied:
      return "error 70: " + outbound + " is on a read-only file system, so " + shown(file.path) +
             " could not be written" + none_after +
             "; mount it read-write (--dry-run shows what would change)";
    case kDeviceIoError:
      return "error 57: the disk failed (I/O error) while " + outbound + " was read" + at +
             none_after + check;
    case kWriteFault:
      // Tells more than the other texts: a change to a node that was cut short is completed by the
      // next run, so the user need not repair it by hand.
      return "error 25: the disk failed (I/O error) while " + outbound + " was written" + at +
             none_after + ", and the next run completes a change that was under way" + check;
    default:
      break;
  }
  return "error " + std::to_string(number) + ": the run ended in " + outbound + at + none_after;
}

// The same three errors for a JAM base, told with the one file of the base that failed. After a
// failed write two things are in doubt, the Attribute word and the ModCounter, and the text names
// both.
std::string base_error_told(int16_t number, std::string_view path) {
  const std::string file = "the JAM base's file " + shown(path);
  const std::string none_after = "; no message after the last report line was changed";
  const std::string check = "; check the disk (dmesg), then run again";
  switch (number) {
    case kPermissionDenied:
      return "error 70: " + file + " is on a read-only file system, so it could not be written" +
             none_after + "; mount it read-write (--dry-run shows what would change)";
    case kDeviceIoError:
      return "error 57: the disk failed (I/O error) while " + file + " was read" + none_after +
             check;
    case kWriteFault:
      return "error 25: the disk failed (I/O error) while " + file +
             " was written: the Attribute word or the ModCounter written last may or may not "
             "hold the new bits" + none_after + check;
    default:
      break;
  }
  return "error " + std::to_string(number) + ": the run ended in " + file + none_after;
}

// `dropped` tells an address that was thrown away from one that is still on the line but not used;
// the advice is the same for both.
std::string late_address(std::string_view token, bool dropped) {
  return "address " + shown(token) + " after the switches " +
         (dropped ? "was dropped" : "is not used as an address") + ": write the addresses first";
}

std::string no_config() {
  return "no NOVRA.CFG in the current folder: scanning the current folder (see --config and "
         "--netmail)";
}

// `failure` is a DOS error number, unlike the SysErr most texts here take. The numbers without a
// case, such as kPathAccessError, are told as a file that cannot be read as text.
std::string config_unreadable(std::string_view path, int16_t failure) {
  std::string why;
  switch (failure) {
    case kFileNotFound: why = "no such file"; break;
    case kInputPastEnd: why = "it names no folder"; break;
    case kPermissionDenied: why = "permission denied"; break;
    case kOutOfTextSpace: why = "its first item is longer than 32767 bytes"; break;
    default: why = "it cannot be read as a text file"; break;
  }
  return "cannot use " + shown(path) + " as the configuration: " + why;
}

// No path means the NOVRA.CFG found in the current folder. That one can also be replaced by
// --config, so it gets advice of its own; a path given by the user is named back.
std::string config_is_link(std::optional<std::string_view> path) {
  if (!path) {
    return "NOVRA.CFG in the current folder is a symbolic link, which is never followed: put the "
           "file it names in its place, or give that file with --config FILE";
  }
  return "cannot use " + shown(*path) +
         " as the configuration: it is a symbolic link, which is never followed: give the file "
         "it names instead";
}

std::string lock_busy(std::string_view path, int seconds) {
  return "could not lock " + shown(path) + " within " + seconds_text(seconds) +
         ": another program holds it";
}

std::string lock_failed(std::string_view path, SysErr why) {
  // The first match decides and the last branch takes every other error, so the sentence has an
  // ending for any code.
  return "cannot lock " + shown(path) + (why == SysErr::kAccessDenied ? ": permission denied"
                                         : why == SysErr::kNoEntry   ? ": no such folder"
                                         : why == SysErr::kLinkLoop  ? ": it is a symbolic link"
                                                                     : ": it cannot be opened");
}

namespace {

// Serves both log messages, the one for opening and the one for writing; that is why causes of the
// open (a link, a folder) stand beside those of a write (a full disk, a size limit).
std::string_view log_refusal(SysErr why) {
  switch (why) {
    case SysErr::kLinkLoop: return "it is a symbolic link";
    case SysErr::kIsFolder: return "it is a folder";
    case SysErr::kNoDevice: return "it is no regular file";
    case SysErr::kAccessDenied: return "permission denied";
    case SysErr::kNoEntry: return "no such folder";
    case SysErr::kNotFolder: return "a part of its path is no folder";
    case SysErr::kReadOnlyFs: return "the file system is read-only";
    case SysErr::kNoSpace: return "the disk is full";
    case SysErr::kTooLarge: return "the file is as large as it may be";
    case SysErr::kIo: return "the device failed";
    default: return "it cannot be written";
  }
}

}  // namespace

std::string log_not_opened(std::string_view path, const LogRefusal& why) {
  std::string_view reason;
  switch (why.why) {
    case LogRefusal::Why::kLink: reason = "it is a symbolic link"; break;
    case LogRefusal::Why::kFolder: reason = "it is a folder"; break;
    case LogRefusal::Why::kNotRegular: reason = "it is no regular file"; break;
    case LogRefusal::Why::kOtherNames:
      reason = "it is a hard link: the file has other names as well";
      break;
    // `err` is read for this kind alone; the others are known by their kind. Without a default, a
    // compiler that checks enum switches can point out a kind added later, whose reason would stay
    // empty.
    case LogRefusal::Why::kFailed: reason = log_refusal(why.err); break;
  }
  return "cannot log to " + shown(path) + " (" + std::string(reason) +
         "): the run goes on without a log";
}

std::string log_not_written(std::string_view path, SysErr why) {
  return "cannot write to the log " + shown(path) + " (" + std::string(log_refusal(why)) +
         "): the run goes on, its log ends here";
}

// Told at the start of the wait, so that a run which stands still is not taken for a hung one;
// folder_lock_busy is the text for when the wait was in vain.
std::string folder_lock_waiting(std::string_view folder, int seconds) {
  return "another NOVRA run is scanning netmail folder \"" + shown(folder) + "\": waiting up to " +
         seconds_text(seconds);
}

std::string folder_lock_busy(std::string_view folder, int seconds) {
  return "netmail folder \"" + shown(folder) + "\" was not free within " + seconds_text(seconds) +
         ": another NOVRA run is scanning it; nothing was changed";
}

std::string output_lost(const ConsoleWrite& why) {
  // A write that takes nothing is what a full disk does to a redirected console.
  std::string_view what = "the disk is full";
  // A write that took nothing carries the cause in its outcome, so `err` is looked at only for the
  // others. kNoSpace leaves the words set above.
  if (why.outcome != ConsoleWrite::Outcome::kTookNothing) {
    switch (why.err) {
      case SysErr::kNoSpace: break;
      case SysErr::kIo: what = "the device failed"; break;
      case SysErr::kBadHandle: what = "it is closed"; break;
      default: what = "it refused the write"; break;
    }
  }
  return "cannot write to standard output (" + std::string(what) +
         "): the console output is incomplete";
}

std::string output_given_up() {
  return "standard output took nothing for a second after the signal: the console output is "
         "incomplete";
}

// The path is escaped here and `why` is not, so a reason that holds text from the base has to be
// escaped by the caller.
std::string base_unusable(std::string_view path, std::string_view why) {
  return "cannot use the JAM base file " + shown(path) + ": " + std::string(why) +
         "; no message is read";
}

std::string lock_waiting(std::string_view path, int seconds) {
  return "another program holds the lock of " + shown(path) + ": waiting up to " +
         seconds_text(seconds);
}

std::string base_lock_waiting(std::string_view path, int seconds) {
  return lock_waiting(path, seconds);
}

std::string jam_names_folder(std::string_view named) {
  return "--jam " + shown(named) +
         " names a folder, not a JAM base: to scan its *.MSG messages, use --netmail " +
         shown(named);
}

// A warning and no failure: the messages hold their new flags, and only programs that compare the
// ModCounter to spot a change are affected.
std::string base_counter_failed(std::string_view path) {
  return "the changes are written, but the ModCounter of " + shown(path) +
         " could not be raised: readers that cache the base by its ModCounter may not see the "
         "changes until it next changes";
}

std::string base_replaced(std::string_view path) {
  return shown(path) + " was replaced while NOVRA waited for its lock: the new base is read afresh";
}

// `times` is how often the lock was had and the base behind it turned out to be a new one;
// base_replaced is the text for a single such case, after which the run goes on with the new base.
std::string base_kept_being_replaced(std::string_view path, int times) {
  return shown(path) + " was replaced each of " + std::to_string(times) +
         " times NOVRA had its lock: nothing was changed";
}

namespace {

// The options' lines of --help: the short form, the name and its value in a column of 18, then
// the text; a text of more lines goes on under its first. A name too long for the column, with
// the two blanks that keep it apart from the text, stands on a line of its own.
std::string option_lines() {
  constexpr std::size_t kNameColumn = 18;
  // Two blanks, four characters for the short form ("-x, ") and the name column: 24 in all, where
  // each help text starts.
  const std::string indent(2 + 4 + kNameColumn, ' ');
  std::string lines;
  for (const OptionRow& row : kOptions) {
    // Both branches are six characters long, so long names line up whether or not an option has a
    // short form.
    lines += row.short_form != '\0' ? std::string("  -") + row.short_form + ", " : "      ";
    std::string name(row.name);
    if (!row.value.empty()) name.append(" ").append(row.value);
    // A name with its value of up to 16 characters stays on the line and is filled up to 18; at 17
    // only one blank would be left, so the text moves to the next line under the indent.
    if (name.size() + 2 > kNameColumn) {
      name.append("\n").append(indent);
    } else {
      name.resize(kNameColumn, ' ');
    }
    lines += name;
    std::string_view help = row.help;
    // Writes every line but the last and indents the one that follows; what is left in `help`
    // after the loop is the last line, or the whole text when it has no line break.
    for (std::size_t end = help.find('\n'); end != std::string_view::npos; end = help.find('\n')) {
      lines.append(help.substr(0, end)).append("\n").append(indent);
      help.remove_prefix(end + 1);
    }
    lines.append(help).append("\n");
  }
  return lines;
}

}  // namespace

// No record means the try file could not be understood. With 3 sessions, 1 failed and "busy" as
// the last text, --plain gives "tries=3/1,last=busy" and people read "tries 3 ok 1 failed: busy".
// The plain form keeps "last=" even when its text is empty, so a script finds the same keys for
// every record.
std::string listing_tries(const TryRecord* record, bool plain) {
  if (record == nullptr) return plain ? "tries=?" : "try file not as binkd writes it";
  const std::string ok = std::to_string(record->sessions);
  const std::string failed = std::to_string(record->failed);
  if (plain) return "tries=" + ok + "/" + failed + ",last=" + shown(record->last);
  std::string text = "tries " + ok + " ok " + failed + " failed";
  if (!record->last.empty()) text += ": " + shown(record->last);
  return text;
}

// Noun and verb follow the count: "1 message could not be read and is not listed", "3 messages
// could not be read and are not listed".
std::string listing_unread(int64_t count) {
  return std::to_string(count) + (count == 1 ? " message" : " messages") +
         " could not be read and " + (count == 1 ? "is" : "are") + " not listed";
}

std::string listing_base_changed(std::string_view path, int times) {
  return shown(path) + " changed while it was listed (" + std::to_string(times) +
         " times): the listing may miss what changed";
}

std::string list_switch_ignored(std::string_view arg) {
  return "--list changes nothing: " + shown(arg) + " ignored";
}

std::string outbound_unreadable(std::string_view folder, SysErr why) {
  return "outbound folder \"" + shown(folder) + "\" " +
         (why == SysErr::kNoEntry     ? "does not exist"
          : why == SysErr::kNotFolder ? "is not a folder"
          : why == SysErr::kLinkLoop  ? "is a symbolic link"
                                      : "cannot be read") +
         ": no node is found";
}

// For one folder of several: its nodes are passed over and the rest go on, where
// outbound_unreadable speaks of an outbound in which nothing is found. A missing folder has no
// words of its own here and is told as one that cannot be read.
std::string outbound_folder_passed_over(std::string_view folder, SysErr why) {
  return "outbound folder \"" + shown(folder) + "\" " +
         (why == SysErr::kLinkLoop    ? "is a symbolic link"
          : why == SysErr::kNotFolder ? "is not a folder"
                                      : "cannot be read") +
         ": its nodes are passed over";
}

// The flag's name is escaped and the address is not. A value of `why` without a case would leave
// the reason empty, so a new one needs its words here.
std::string flag_not_taken_over(std::string_view address, std::string_view flag,
                                FlagDistrust why) {
  std::string_view reason;
  switch (why) {
    case FlagDistrust::kOtherOwner: reason = "another user owns it"; break;
    case FlagDistrust::kOthersMayWrite: reason = "users other than its owner may write it"; break;
    case FlagDistrust::kForeignNames: reason = "it names files that are not the node's own"; break;
  }
  return std::string(address) + ": " + shown(flag) +
         " is not taken over as a stopped run's flag: " + std::string(reason);
}

std::string node_busy_waiting(std::string_view address, std::string_view flag, int seconds) {
  return std::string(address) + " is busy (" + shown(flag) + "): waiting up to " +
         seconds_text(seconds);
}

namespace {

// The one place where a reason is escaped, as it can hold names and words from the configuration.
// The functions that use it pass their text raw.
std::string binkd_config_refused(std::string_view path, std::string_view why) {
  return "cannot use " + shown(path) + " as binkd's configuration: " + shown(why);
}

}  // namespace

std::string binkd_config_unusable(std::string_view path, BinkdConfigFault why) {
  switch (why) {
    case BinkdConfigFault::kUnreadable: return binkd_config_refused(path, "it cannot be read");
    case BinkdConfigFault::kSymbolicLink:
      return binkd_config_refused(
          path, "it is a symbolic link, which is never followed: give the file it names instead");
    case BinkdConfigFault::kNoDomain: return binkd_config_refused(path, "it has no domain line");
    case BinkdConfigFault::kZoneTooLarge:
      return binkd_config_refused(path, "its zone is past 65535");
  }
  return binkd_config_refused(path, "");
}

std::string listing_network(std::string_view domain, std::string_view folder) {
  return shown(domain) + " (" + shown(folder) + ")";
}

std::string binkd_domain_zone_too_large(std::string_view path, std::string_view domain) {
  return binkd_config_refused(path, "the zone of domain " + std::string(domain) + " is past 65535");
}

// Adds the file to the line number, as it may be another one than `path`, and leaves the escaping
// of both texts to binkd_config_refused.
std::string binkd_config_unusable(std::string_view path, std::string_view file, int line,
                                  std::string_view what) {
  return binkd_config_refused(
      path, std::string(file) + " line " + std::to_string(line) + ": " + std::string(what));
}

// Decides by the outcome first, and by the system's error only for kFailed. `err` also fills the
// brackets for kNotWritable and kNotReadable, where refusal() knows just two causes.
std::string why_not_opened(const MessageOpen& opened) {
  using Outcome = MessageOpen::Outcome;
  switch (opened.outcome) {
    case Outcome::kOpened: return "";
    case Outcome::kReadOnly: return "it is read-only (its owner write bit is clear)";
    case Outcome::kFolder: return "it is a folder";
    case Outcome::kSymbolicLink: return "it is a symbolic link";
    case Outcome::kNotWritable: return "it may not be written (" + refusal(opened.err) + ")";
    case Outcome::kNotRegular: return "it is not a regular file";
    case Outcome::kNotReadable: return "it may not be read (" + refusal(opened.err) + ")";
    case Outcome::kFailed: break;
  }
  switch (opened.err) {
    case SysErr::kNoEntry:
    // A part of the path that is no folder means the file cannot be there, so both errors read the
    // same to the user.
    case SysErr::kNotFolder: return "it does not exist";
    case SysErr::kAccessDenied: return "it may not be read (" + refusal(opened.err) + ")";
    default: return "it cannot be opened";
  }
}

std::string internal_error(std::string_view what) {
  return std::string("internal error: ").append(what);
}

std::string help() {
  return "Usage: novra [OPTION]... ADDRESS... /SWITCHES\n"
         "Sets or strips the Crash and Hold flags of unsent, unreceived netmail (*.MSG, FTS-0001)\n"
         "to the destinations named, in the netmail folder that NOVRA.CFG names.\n"
         "\n"
         "Addresses: NET/NODE, NET/NODE.POINT, NET/NODE.ALL, NET/ALL, */ALL (quoted);\n"
         "ZONE:NET/NODE... for messages to that zone only. A node alone takes the net before it.\n"
         "...@DOMAIN for one FTN network only, *@DOMAIN (quoted) for every node of it.\n"
         "Switches, after the addresses and usually written together (/XC/XH, /C/F):\n"
         "  /C   set Crash (and clear Hold)      /XC  strip Crash\n"
         "  /H   set Hold (and clear Crash)      /XH  strip Hold\n"
         "  /F   file-attach messages only\n"
         "\n"
         "Options, anywhere on the command line (-- ends them):\n" +
         option_lines() +
         "\n"
         "Without --exit-status the exit code is the number of messages modified (255 at most;\n"
         "with an outbound, of nodes; with both, the two together), so a script that runs\n"
         "under 'set -e' must not take a nonzero code for a failure.\n"
         "Option errors exit 64, an unusable --config FILE 78; a lock of the --lock file, the\n"
         "netmail folder or a JAM base that cannot be taken exits 73, one not had in time 75.\n"
         "See novra(1).\n";
}

std::string version() { return "novra 1.0.0\n"; }

std::string modified(int32_t count) { return "Messages modified -" + number_text(count); }

// The blanks bring the dash to column 19, under the one of "Messages modified -" and over the one
// of the elapsed time, so the summary's lines align.
std::string nodes_modified(int32_t count) { return "Nodes modified    -" + number_text(count); }

std::string elapsed_time(std::string_view elapsed) {
  return std::string("Elapsed Time      - ").append(elapsed);
}

std::string unexpected_error(bool bell, int16_t number) {
  // The blank before "Unexpected" is there with or without the bell. at_location's text begins
  // with a blank of its own and can be appended directly.
  return (bell ? std::string(1, kBell) : std::string()) + " Unexpected Error " + number_text(number);
}

std::string at_location(int16_t location) { return " at " + number_text(location); }

}  // namespace novra::texts
