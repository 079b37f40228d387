// One message through the header read, the TOPT line, the address matching and the update, on a
// file of any bytes: the first two input bytes choose the command line, the rest is the file.
#include <cstdint>
#include <string>
#include <vector>

#include "cmdline/command_line.h"
#include "fuzz_check.h"
#include "netmail/address_match.h"
#include "netmail/header.h"
#include "netmail/scan_folder.h"
#include "base/failure.h"
#include "support/fake_clock.h"
#include "support/fake_console.h"
#include "support/memory_file_system.h"

using namespace novra;

namespace {

const char* const kAddresses[] = {"250/10", "250/10.0", "250/10.5", "250/10.ALL", "250/ALL",
                                  "*/ALL",  "-1/-1",    "0/0",      "250/10.05",  "8224/8224"};
const char* const kSwitches[] = {"/C", "/H", "/XC", "/XH", "/XC/XH", "/C/F", "/H/F", "/F", "/Q"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string address = kAddresses[data[0] % std::size(kAddresses)];
  const std::string switches = kSwitches[data[1] % std::size(kSwitches)];
  const std::string message(reinterpret_cast<const char*>(data + 2), size - 2);

  MemoryFileSystem files;
  files.add_file("1.MSG", message);
  FakeConsole console;
  FakeClock clock;
  RunState s(Platform{console, clock, files});
  TAKE_CMD_LINE(s, {address, switches});
  SPLIT_COMMAND_LINE(s);
  s.BEEP = "\a";
  s.MSG_NUMBER = "1";
  s.files.FILE_OPEN("1.MSG", 2, 0, s.MSG_HANDLE, s.OPEN_STATUS);
  check(s.OPEN_STATUS == 0, "1.MSG did not open");
  READ_HEADER(s);

  // HEADER_BUF: the first 1024 bytes of the file, blanks after its end.
  const std::string buf = s.HEADER_BUF;
  check(buf.size() == kHeaderBufSize, "HEADER_BUF is not 1024 bytes");
  std::string want = message.substr(0, kHeaderBufSize);
  want.resize(kHeaderBufSize, ' ');
  check(buf == want, "HEADER_BUF is not the file's first 1024 bytes");
  // The header's own operations agree with its bytes.
  check(rebuild_header(buf, encode_attr(attr_low(buf), attr_high(buf))) == buf.substr(0, kHeaderSize),
        "rebuilding with the same attribute changed the header");
  const std::size_t t = find_topt(buf);
  check(t == 0 ? buf.find("\x01TOPT") == std::string::npos : buf.find("\x01TOPT") + 1 == t,
        "find_topt missed the first TOPT line");

  if (s.READ_COUNT >= static_cast<int32_t>(kHeaderSize)) {
    try {
      check(MATCH_ADDRESS(s), "a conflict from switches that have none");
    } catch (const Failure& f) {
      check(f.number == kBadPosition && t != 0, "matching raised " + std::to_string(f.number));
    }
  }
  s.files.FILE_CLOSE(s.MSG_HANDLE);

  const std::string after = files.file("1.MSG");
  check(after.size() == message.size(), "the file changed its length");
  for (std::size_t i = 0; i < after.size(); ++i) {
    check(after[i] == message[i] || i == kAttrOffset || i == kAttrOffset + 1,
          "byte " + std::to_string(i) + " changed");
  }
  const auto& writes = files.writes();
  check(writes.size() == static_cast<std::size_t>(s.MSGS_MODIFIED), "writes and count differ");
  if (!writes.empty()) {
    check(writes.size() == 1 && writes[0].offset == 0 && writes[0].bytes.size() == kHeaderSize,
          "not one 190-byte write at the start");
    check((attr_low(buf) & (kAttrRecd | kAttrSent)) == 0, "a Recd or Sent message was changed");
    // The console shows a byte 0xFF of a TOPT point as a blank.
    std::string shown = s.MSG_ADDRESS;
    for (char& c : shown) {
      if (c == '\xFF') c = ' ';
    }
    check(console.out().find(" #1 ") != std::string::npos &&
              console.out().ends_with(shown + "\r\n"),
          "no report line after the write");
  }
  check(files.open_handles() == 0, "1.MSG left open");
  return 0;
}
