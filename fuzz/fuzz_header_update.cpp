// One message through the header read, the TOPT line, the address matching and the attribute
// change, on a file of any bytes: the first two input bytes choose the command line, the rest is
// the file.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "dos/folder_search.h"
#include "dos/message_file.h"
#include "fuzz_check.h"
#include "netmail/address.h"
#include "netmail/attribute_change.h"
#include "netmail/header.h"
#include "support/memory_file_system.h"

using namespace novra;

namespace {

const char* const kAddresses[] = {"250/10", "250/10.0", "250/10.5", "250/10.ALL", "250/ALL",
                                  "*/ALL",  "-1/-1",    "0/0",      "250/10.05",  "8224/8224"};
const char* const kSwitches[] = {"/C", "/H", "/XC", "/XH", "/XC/XH", "/C/F", "/H/F", "/F", "/Q"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Two bytes are the least that can choose a command line; an input of exactly two gives an empty
  // message, which still goes through the whole path.
  if (size < 2) return 0;
  // The remainder keeps any byte inside the table: with ten addresses, byte 13 picks index 3,
  // "250/10.ALL".
  const std::string address = kAddresses[data[0] % std::size(kAddresses)];
  const std::string switches = kSwitches[data[1] % std::size(kSwitches)];
  const std::string message(reinterpret_cast<const char*>(data + 2), size - 2);
  const Selection selection = split_command_line(*command_tail({address, switches})).selection;

  MemoryFileSystem files;
  files.add_file("1.MSG", message);
  FolderSearch search(files, "*.MSG");
  const Result<std::optional<FoundEntry>> step = search.next();
  check(step.ok() && step->has_value(), "1.MSG was not found");
  MessageOpen opened =
      MessageFile::open(files, search.folder(), search.folder_path(), (*step)->real_name);
  check(opened.file.has_value(), "1.MSG did not open");
  std::string buf;
  const Result<std::size_t> read = opened.file->read_start(kMessageReadSize, buf);
  check(read.ok(), "the read failed");

  // The bytes read: the first 1024 bytes of the file, blanks after its end.
  check(buf.size() == kMessageReadSize, "the read is not 1024 bytes");
  std::string want = message.substr(0, kMessageReadSize);
  // Only a short file is padded here: one of 10 bytes must give a count of 10 and a buffer of
  // those bytes followed by 1014 blanks.
  want.resize(kMessageReadSize, ' ');
  check(buf == want, "the read is not the file's first 1024 bytes");
  check(*read == std::min(message.size(), kMessageReadSize), "the count is wrong");
  const std::optional<std::size_t> t = find_kludges(buf).topt;
  // Both directions are checked: a reported place must be the first match in the buffer, and no
  // report means no match there. A TOPT line past the bytes read does not count.
  check(t ? buf.find("\x01TOPT") == *t : buf.find("\x01TOPT") == std::string::npos,
        "find_kludges missed the first TOPT line");

  bool written = false;
  std::optional<Destination> to = destination_of(buf);
  check(to.has_value() || t.has_value(), "no destination without a TOPT line");
  // The count leaves out the padding, so a file shorter than a header is never changed, even if
  // its blanks read as a destination that matches.
  if (*read >= kHeaderSize && to && AddressPatterns(selection.addresses).match(*to).selected) {
    const std::optional<Flavour> flavour =
        decide_flavour(mail_state(buf), selection.action, selection.attach_only);
    if (flavour) {
      const std::optional<std::string> word = attribute_word(buf, *flavour);
      check(word->size() == 2, "the new attribute word is not 2 bytes");
      // The buffer still holds the attributes as read, since the write below goes to the file
      // alone; the old word can therefore be compared with the new one.
      check((attr_low(buf) & (kAttrRecd | kAttrSent)) == 0, "a Recd or Sent message changes");
      // Crash and Hold are the only bits that change.
      check(((static_cast<uint8_t>((*word)[0]) ^ attr_low(buf)) & ~kAttrCrash) == 0 &&
                ((static_cast<uint8_t>((*word)[1]) ^ attr_high(buf)) & ~kAttrHold) == 0,
            "a bit other than Crash or Hold changed");
      const Result<std::size_t> put = opened.file->write_at(kAttrOffset, *word);
      written = put.ok() && *put == 2;
      check(written, "the attribute write was not complete");
    }
  }
  // Destroys the open message before the handle count at the end, which must be zero.
  opened.file.reset();

  const std::string after = files.file("1.MSG");
  check(after.size() == message.size(), "the file changed its length");
  // The equal lengths checked above keep the index valid in both strings.
  for (std::size_t i = 0; i < after.size(); ++i) {
    check(after[i] == message[i] || i == kAttrOffset || i == kAttrOffset + 1,
          "byte " + std::to_string(i) + " changed");
  }
  const auto& writes = files.writes();
  // The write log also shows a write that put back the same bytes, which the comparison above
  // cannot see.
  check(writes.size() == (written ? 1u : 0u), "writes and changes differ");
  if (!writes.empty()) {
    check(writes[0].offset == static_cast<int64_t>(kAttrOffset) && writes[0].bytes.size() == 2,
          "not one 2-byte write of the attribute word");
  }
  check(files.open_handles() == 0, "1.MSG left open");
  return 0;
}
