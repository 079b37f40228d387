// NOVRA.CFG: the first-item reader on any bytes, alone and as read_config takes them from the
// file in pieces of any size.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "cli/config_file.h"
#include "support/first_item.h"
#include "fuzz_check.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"

using namespace novra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> taken = first_item(text);
  if (!taken) return 0;  // past the text limit
  const std::string& item = *taken;
  // With no 0x1A in the text find gives npos, and substr then keeps everything.
  const std::string_view before_eof = text.substr(0, text.find('\x1a'));
  check(item.size() <= before_eof.size(), "the item is longer than the file");
  // Only blanks are skipped here, so a tab before the quote makes the item count as unquoted.
  const std::size_t lead = before_eof.find_first_not_of(' ');
  const bool quoted = lead != std::string_view::npos && before_eof[lead] == '"';
  if (quoted) {
    check(item.find('"') == std::string::npos, "a quoted item holds a quote");
    check(before_eof.substr(lead + 1).starts_with(item), "a quoted item is not what follows the quote");
  } else {
    // The length 4 is given because the set ends in a NUL: built from the bare literal, the view
    // would stop before it and NUL would go unchecked.
    check(item.find_first_of(std::string_view(",\r\n\0", 4)) == std::string::npos,
          "an unquoted item holds a comma, CR, LF or NUL");
    // A trailing tab is allowed, unlike a trailing blank. The empty test comes first because front
    // and back need at least one character.
    check(item.empty() || (item.front() != ' ' && item.front() != '\t' && item.back() != ' '),
          "an unquoted item keeps a leading blank or tab or a trailing blank");
  }

  // read_config on the same bytes, read in pieces of 1 to 13 bytes, agrees with first_item.
  MemoryFileSystem files;
  files.add_file("NOVRA.CFG", std::string(text));
  FaultyFileSystem pieces(files);
  // The piece size follows from the input, so a failure repeats with the same bytes: 30 bytes give
  // 1 + 4 = 5.
  pieces.limit_transfers(1 + size % 13);
  pieces.interrupt_every({FsCall::kRead});
  const ConfigRead config = read_config(pieces);
  // Checked before the result is looked at, so it holds for a refusal as well as for a folder.
  check(pieces.open_handles() == 0, "NOVRA.CFG left open");
  if (const ConfigRefusal* refusal = std::get_if<ConfigRefusal>(&config)) {
    check(refusal->reason != ConfigRefusal::Reason::kMissing, "NOVRA.CFG was not found");
    // Just two refusals are accepted, each tied to what first_item found: an empty item, or one of
    // exactly 32767 bytes.
    check((refusal->failure == kInputPastEnd && item.empty()) ||
              (refusal->failure == kOutOfTextSpace && item.size() == 32767),
          "read_config failed with " + std::to_string(refusal->failure) + " for the item [" + item +
              "]");
    return 0;
  }
  const ConfigFolder& found = std::get<ConfigFolder>(config);
  check(!item.empty(), "read_config took an empty item");
  // Together with the check after it, the item may come back unchanged only if it already ends in
  // a backslash.
  check(found.folder == item || found.folder == item + "\\",
        "the folder [" + found.folder + "] for the item [" + item + "]");
  check(found.folder.back() == '\\', "the folder does not end in a backslash");
  return 0;
}
