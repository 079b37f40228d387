// NOVRA.CFG: the first-item reader on any bytes, alone and as READ_CONFIG takes them from the
// file in pieces of any size.
#include <cstdint>
#include <string>
#include <string_view>

#include "cmdline/config_file.h"
#include "fuzz_check.h"
#include "base/failure.h"
#include "support/fake_clock.h"
#include "support/fake_console.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"

using namespace novra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string item;
  try {
    item = first_item(text);
  } catch (const Failure& f) {
    check(f.number == kOutOfTextSpace, "first_item raised " + std::to_string(f.number));
    return 0;
  }
  const std::string_view before_eof = text.substr(0, text.find('\x1a'));
  check(item.size() <= before_eof.size(), "the item is longer than the file");
  const std::size_t lead = before_eof.find_first_not_of(' ');
  const bool quoted = lead != std::string_view::npos && before_eof[lead] == '"';
  if (quoted) {
    check(item.find('"') == std::string::npos, "a quoted item holds a quote");
    check(before_eof.substr(lead + 1).starts_with(item), "a quoted item is not what follows the quote");
  } else {
    check(item.find_first_of(std::string_view(",\r\n\0", 4)) == std::string::npos,
          "an unquoted item holds a comma, CR, LF or NUL");
    check(item.empty() || (item.front() != ' ' && item.front() != '\t' && item.back() != ' '),
          "an unquoted item keeps a leading blank or tab or a trailing blank");
  }

  // READ_CONFIG on the same bytes, read in pieces of 1 to 13 bytes, agrees with first_item.
  MemoryFileSystem files;
  files.add_file("NOVRA.CFG", std::string(text));
  FaultyFileSystem pieces(files);
  pieces.limit_transfers(1 + size % 13);
  pieces.interrupt_every({FsCall::kRead});
  FakeConsole console;
  FakeClock clock;
  RunState s(Platform{console, clock, pieces});
  try {
    READ_CONFIG(s);
  } catch (const Failure& f) {
    check(f.number == kInputPastEnd && item.empty(), "READ_CONFIG raised " + std::to_string(f.number) + " for the item [" + item + "]");
    check(pieces.open_handles() == 0, "NOVRA.CFG left open after a failure");
    return 0;
  }
  check(!item.empty(), "READ_CONFIG took an empty item");
  check(s.NETMAIL_DIR == item || s.NETMAIL_DIR == item + "\\", "NETMAIL_DIR [" + s.NETMAIL_DIR + "] for the item [" + item + "]");
  check(s.NETMAIL_DIR.back() == '\\', "NETMAIL_DIR does not end in a backslash");
  check(pieces.open_handles() == 0, "NOVRA.CFG left open");
  check(console.out().empty(), "READ_CONFIG printed something");
  return 0;
}
