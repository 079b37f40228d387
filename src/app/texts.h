// Every text NOVRA writes to the console, each once, in its exact bytes: the DOS program's texts,
// typos included, since operators' scripts and logs know them so.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_log.h"
#include "base/failure.h"
#include "dos/console.h"
#include "mail/action.h"
#include "platform/platform.h"

namespace novra {
struct MessageOpen;
struct TryRecord;
}  // namespace novra

namespace novra::texts {

inline constexpr char kBell = '\a';
/// Written after a progress text, 15 backspaces bring the cursor back to where it began.
inline constexpr std::string_view kBackspaces = "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b";
inline constexpr std::string_view kFourteenBlanks = "              ";

inline constexpr std::string_view kCommandLineError = "Command line error";

inline constexpr std::array<std::string_view, 12> kUsage = {
    "Syntax: NOVRA NET/NODE.POINT /SWITCH(ES)",
    "",
    "Valid Switches:",
    "/C  - set messages to CRASH",
    "/H  - set messages to HOLD",
    "",
    "/XH - Strip HOLD bit from messages",
    "/XC - Strip CRASH bit from messages",
    "",
    "/F  - process file attach messages ONLY",
    "",
    "Refer to the documentation for more details",
};

inline constexpr std::string_view kScanning = "Scanning ";
inline constexpr std::string_view kScanningEnd = " ...";
inline constexpr std::string_view kNoFiles = "** No Files **";
inline constexpr std::string_view kEndOfScan = "End of Scan ";
inline constexpr std::string_view kAttachNotice = "Processing file attach messages only";
inline constexpr std::string_view kSwitchConflict = "Switch conflict";

// The reasons of the skip lines ("Skipping #17 DOS Read-Only bit set").
inline constexpr std::string_view kReadOnly = " DOS Read-Only bit set";
inline constexpr std::string_view kHeaderIncomplete = " header incomplete";
inline constexpr std::string_view kWriteFailed = " write failed";
// NOVRA's own skip lines for files a DOS folder could not hold or that change under it.
inline constexpr std::string_view kSymbolicLink = " is a symbolic link";
inline constexpr std::string_view kNotRegular = " is not a regular file";
inline constexpr std::string_view kBadPointLine = " TOPT line malformed";
inline constexpr std::string_view kKeptChanging = " kept changing while being updated";
inline constexpr std::string_view kReplaced = " replaced while being updated";
// A JAM base's own: a header whose number is not the one its index record stands for, and a
// header whose subfields are more than NOVRA reads of one header.
inline constexpr std::string_view kNumberMismatch = " index and header numbers differ";
inline constexpr std::string_view kSubfieldsTooLong = " subfields too long";
// The reasons of an outbound node's skip lines, after the file's name.
inline constexpr std::string_view kBusy = " says another program works with the node";
inline constexpr std::string_view kMalformedPacket = " is not a well-formed packet: not merged";
inline constexpr std::string_view kChangedMeanwhile = " changed meanwhile: not merged";
inline constexpr std::string_view kLeftover =
    " was left by a stopped run: merge it by hand or give it its name back";
inline constexpr std::string_view kTooLarge = " is too large (over 64 MiB): left as it is";

/// The mark of a report line and of the count in a dry run.
inline constexpr std::string_view kDryRun = " (dry run)";

/// The progress text of one file is 14 blanks, the backspaces, "Reading ", its number and the
/// backspaces: it blanks out the one before and stays on the same line.
inline constexpr std::string_view kReading = "Reading ";
/// The line that blanks out the last progress text before "End of Scan ".
std::string progress_erase();
/// "Skipping #" with the number and the reason, after the bell.
std::string skipping(std::string_view number, std::string_view reason);
/// The words of the line of a changed message before its number and between the number and
/// the address: "CRASHing #17 to 250/10.0", " HOLDing #17 for 250/10.0", "Crash bit stripped
/// from #17 for 250/10.0", and so on.
struct ChangedWords {
  std::string_view leading;
  std::string_view joint;
};
ChangedWords changed_words(Action action);

/// A skip line of an outbound node: "Skipping 2:250/2.0: 00fa0002.bsy" and the reason.
std::string skipping_node(std::string_view address, std::string_view file, std::string_view reason);
/// What changed for one node of the outbound.
struct NodeChange {
  std::string address;     // "2:250/2.0"
  std::string from;        // the flavours moved, "normal, hold"
  std::string to;          // the flavour they now have, "crash"
  int64_t packets = 0;
  int64_t packet_bytes = 0;
  int64_t listed_files = 0;  // lines of the flow files moved
};
/// The line of a changed node: "CRASHing 2:250/2.0 (normal, hold to crash): 2 packets,
/// 492 bytes, 3 listed files", " HOLDing ...", "Crash stripped from ...", and so on.
std::string node_changed(Action action, const NodeChange& change);

/// Printable ASCII alone (no control, no byte of a control's UTF-8 form), which needs no
/// showing: inline, since every progress text and report line asks it of a number and an
/// address, and most are that.
inline bool is_printable_ascii(std::string_view text) {
  // Eight bytes at a time: a byte below 0x20, a 0x7F or one with its high bit set marks the
  // word (each test exact about whether any byte of the word is one).
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighs = 0x8080808080808080;
  const char* at = text.data();
  std::size_t left = text.size();
  for (; left >= 8; at += 8, left -= 8) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    const uint64_t below_blank = (word - kOnes * 0x20) & ~word;
    const uint64_t deletes = word ^ (kOnes * 0x7F);
    const uint64_t is_delete = (deletes - kOnes) & ~deletes;
    if (((below_blank | is_delete | word) & kHighs) != 0) return false;
  }
  for (; left > 0; ++at, --left) {
    if (static_cast<unsigned char>(*at) - 32u >= 95u) return false;
  }
  return true;
}

/// A text from a file, a name or an argument (a TOPT point, the NOVRA.CFG path, a message
/// number) as the console may show it, never raw: a control byte (0-31, 127) as "^" and its
/// letter; a C1 control or a bidirectional override or isolate in its UTF-8 form as its code
/// point ("<U+009B>", "<U+202E>"). Other bytes 0x80-0xFF are DOS code page characters and stay.
std::string shown(std::string_view text_from_file);
/// Whether shown() changes the text.
bool needs_showing(std::string_view text);

/// The reason of a skip line for a defect of a JAM header ("no destination"), with the text of
/// the destination shown after it when the defect is the text's.
std::string jam_defect(std::string_view reason, std::string_view destination);

// Diagnostics: one line each on standard error, after "novra: ".
/// "cannot open PATH for writing (permission denied): passed over", `purpose` "writing" or
/// "reading".
std::string not_opened(std::string_view path, std::string_view purpose, SysErr why);
/// The netmail folder cannot be searched: it does not exist, is no folder, or cannot be read.
std::string no_folder(std::string_view folder, SysErr why);
/// The count of messages passed over, naming the first of them when `named` holds them.
std::string skipped_count(int32_t count, const std::vector<std::string>& named,
                          bool nodes = false);
std::string zone_unknown(std::string_view number);
/// A message ("17") or an outbound node ("2:250/10.0") whose store tells no network, selected by
/// an address with a domain on zone, net, node and point alone.
std::string network_unknown(std::string_view number);
std::string node_network_unknown(std::string_view address);
/// A part of the switch token that is no switch, with the switches its text holds and, when
/// given, the switches it was likely meant as.
std::string unknown_switch(std::string_view part, const std::vector<std::string_view>& held,
                           std::string_view meant = {});
std::string address_holds_switch(std::string_view token, const std::vector<std::string_view>& held);
/// The switch token without its slash: as written, as taken (with the net before a bare node),
/// the switches it holds and what to write instead.
std::string switch_token_without_slash(std::string_view written, std::string_view taken,
                                       const std::vector<std::string_view>& held,
                                       std::string_view meant);
/// An address with a "*" inside a part, which can match no message, and the mask meant.
std::string unmatchable_address(std::string_view argument, std::string_view mask);
/// An address whose "@" is followed by no domain, which can match no message.
std::string address_without_domain(std::string_view argument);
std::string no_action_switch();
/// What the usage screen for a command line without addresses and switches means.
std::string incomplete_command_line();
/// "Command line error" for a bare node with no net before it, first on the command line.
std::string bare_node_first(std::string_view token);
/// "Switch conflict": the switches present that cannot go together (of /C, /H and /X).
std::string switch_conflict(const std::vector<std::string_view>& present);
/// What an error report means and what to do about it.
std::string error_report_told(int16_t number, Stage stage);
/// ... for a failure in an outbound, which it names with the file of the failing call.
std::string outbound_error_told(int16_t number, const OutboundFile& file);
/// ... for a failure in a file of a JAM base, which it names.
std::string base_error_told(int16_t number, std::string_view path);
std::string late_address(std::string_view token, bool dropped);
std::string no_config();
std::string config_unreadable(std::string_view path, int16_t failure);
/// A configuration file whose name is a symbolic link, which is never read through: the --config
/// FILE named so, or (none) NOVRA.CFG found in the current folder.
std::string config_is_link(std::optional<std::string_view> path);
/// Another program holds a lock: this run waits for it (the --lock file, a JAM base).
std::string lock_waiting(std::string_view path, int seconds);
std::string lock_busy(std::string_view path, int seconds);
std::string lock_failed(std::string_view path, SysErr why);
/// Standard output lost bytes: said once, of the first write that failed or took nothing.
std::string output_lost(const ConsoleWrite& why);
/// A signal ended the run while standard output took nothing for its last second.
std::string output_given_up();
/// Another NOVRA scans the netmail folder: this one waits, or gave up waiting.
std::string folder_lock_waiting(std::string_view folder, int seconds);
std::string folder_lock_busy(std::string_view folder, int seconds);
std::string internal_error(std::string_view what);
std::string base_unusable(std::string_view path, std::string_view why);
std::string base_lock_waiting(std::string_view path, int seconds);
/// --jam names a folder with no base of that name: --netmail scans a folder.
std::string jam_names_folder(std::string_view named);
std::string base_counter_failed(std::string_view path);
/// The base's header file was renamed over (a packer's new base) while NOVRA waited for its lock.
std::string base_replaced(std::string_view path);
/// ...and so again each of `times` times: the base is given up.
std::string base_kept_being_replaced(std::string_view path, int times);
std::string outbound_unreadable(std::string_view folder, SysErr why);
/// A zone or a point folder of the outbound that is a symbolic link (kLinkLoop) or no folder at
/// all (kNotFolder): never opened, and what it holds never looked at.
std::string outbound_folder_passed_over(std::string_view folder, SysErr why);
/// The --log FILE cannot be opened as a log: a symbolic link (kLinkLoop), a folder, no regular
/// file (kNoDevice: a pipe, a device, a socket), or the open's own error. The run goes on.
std::string log_not_opened(std::string_view path, const LogRefusal& why);
/// A write to the log failed: it takes no more lines of this run, which goes on.
std::string log_not_written(std::string_view path, SysErr why);
/// A switch given with --list, which changes nothing.
std::string list_switch_ignored(std::string_view arg);
/// The listing's column headings, in order, and the words of its flags column.
inline constexpr std::string_view kListingAddress = "address";
inline constexpr std::string_view kListingFlavours = "flavours";
inline constexpr std::string_view kListingPackets = "packets";
inline constexpr std::string_view kListingBytes = "bytes";
inline constexpr std::string_view kListingFiles = "files";
inline constexpr std::string_view kListingOldest = "oldest";
inline constexpr std::string_view kListingFlags = "flags";
inline constexpr std::string_view kListingBusy = "busy";
inline constexpr std::string_view kListingCall = "call";
inline constexpr std::string_view kListingHoldUntilPlain = "hold-until=";
inline constexpr std::string_view kListingHoldUntil = "hold until ";
/// The first line of a --plain listing, naming its tab-separated fields.
inline constexpr std::string_view kListingPlainFields =
    "#address\tflavours\tpackets\tpacket-bytes\tfiles\tfile-bytes\toldest-seconds\tflags";
/// The heading of a network's rows in a listing of several: "fsxnet (/var/spool/ftn/fsxnet)".
std::string listing_network(std::string_view domain, std::string_view folder);
/// The columns of a netmail store's listing, and for --plain their fields after the address.
inline constexpr std::string_view kListingMessages = "messages";
inline constexpr std::string_view kListingCrash = "crash";
inline constexpr std::string_view kListingHold = "hold";
inline constexpr std::string_view kListingNormal = "normal";
inline constexpr std::string_view kListingDirect = "direct";
inline constexpr std::string_view kStoredListingPlainFields =
    "messages\tmessage-bytes\tcrash\thold\tnormal\tdirect\tfiles\tfile-bytes\toldest-seconds";
/// The fields of the packed mail in a --plain listing of a netmail store beside an outbound,
/// after the stored mail's: those that would repeat a stored field's name begin "packed-".
inline constexpr std::string_view kCombinedListingPackedFields =
    "flavours\tpackets\tpacket-bytes\tpacked-files\tpacked-file-bytes\tpacked-oldest-seconds\t"
    "flags";
/// Messages of a netmail store that a listing could not read (a header cut short, a TOPT line
/// without its end, a JAM header the format's rules refuse): they are not in it.
std::string listing_unread(int64_t count);
/// A JAM base whose ModCounter moved while it was listed, each of `times` walks: the listing is
/// of the last walk, and what changed meanwhile may be missing from it.
std::string listing_base_changed(std::string_view path, int times);
/// The flag of a node's .try file: binkd's counters and its text of the last try
/// ("tries 0 ok 1 failed: Connection refused", "tries=0/1,last=Connection refused"), or that the
/// file is not as binkd writes it (no record).
std::string listing_tries(const TryRecord* record, bool plain);
/// Why a flag that reads as the flag of a NOVRA that stopped cannot be one.
enum class FlagDistrust : uint8_t { kOtherOwner, kOthersMayWrite, kForeignNames };
/// "2:250/2.0: 00fa0002.bsy is not taken over as a stopped run's flag: another user owns it".
std::string flag_not_taken_over(std::string_view address, std::string_view flag,
                                FlagDistrust why);
std::string node_busy_waiting(std::string_view address, std::string_view flag, int seconds);
/// Why binkd's configuration cannot be used.
enum class BinkdConfigFault : uint8_t { kUnreadable, kSymbolicLink, kNoDomain, kZoneTooLarge };
std::string binkd_config_unusable(std::string_view path, BinkdConfigFault why);
/// ... for a line of it (or of a file it includes) that cannot be taken.
std::string binkd_config_unusable(std::string_view path, std::string_view file, int line,
                                  std::string_view what);
/// ... for a domain after the first whose zone is past 65535.
std::string binkd_domain_zone_too_large(std::string_view path, std::string_view domain);
/// What an open of one of a JAM base's files left to say, when it gave no file to go on with:
/// "it is a folder", "it may not be written (locked by another program)", ...
std::string why_not_opened(const MessageOpen& opened);

/// The usage for Unix (--help) and the version line (--version).
std::string help();
std::string version();

/// The two summary lines; an outbound run counts nodes, as long a text as the messages' count.
std::string modified(int32_t count);
std::string nodes_modified(int32_t count);
std::string elapsed_time(std::string_view elapsed);

/// The two parts of the error report's middle line ("\a Unexpected Error  57" and " at  2").
std::string unexpected_error(bool bell, int16_t number);
std::string at_location(int16_t location);

}  // namespace novra::texts
