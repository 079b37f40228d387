// The console texts that are made from parts.
#include "app/texts.h"

#include "base/text.h"

namespace novra::texts {

std::string progress(std::string_view number) {
  std::string text;
  text.append(kFourteenBlanks).append(kBackspaces).append("Reading ").append(number);
  return text.append(kBackspaces);
}

std::string progress_erase() {
  std::string text;
  return text.append(kBackspaces).append(kFourteenBlanks).append(kBackspaces);
}

std::string skipping(std::string_view number, std::string_view reason) {
  std::string text(1, kBell);
  return text.append("Skipping #").append(number).append(reason);
}

std::string changed(Action action, std::string_view number, std::string_view address) {
  std::string_view leading;
  std::string_view joint = " for ";
  switch (action) {
    case Action::kCrash:
      leading = "CRASHing #";
      joint = " to ";
      break;
    case Action::kHold:
      leading = " HOLDing #";  // one blank: as long as "CRASHing #"
      break;
    case Action::kStripCrash:
      leading = "Crash bit stripped from #";
      break;
    case Action::kStripHold:
      leading = "Hold bit stripped from #";
      break;
    case Action::kStripBoth:
      leading = "Hold & Crash bits stripped from #";
      break;
    case Action::kNone:
      break;
  }
  std::string text(leading);
  return text.append(number).append(joint).append(address);
}

std::string shown(std::string_view text_from_file) {
  std::string text;
  text.reserve(text_from_file.size());
  for (const char c : text_from_file) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) {
      text += '^';
      text += static_cast<char>(byte ^ 0x40);
    } else {
      text += c;
    }
  }
  return text;
}

std::string not_writable(std::string_view path, SysErr why) {
  return "cannot open " + shown(path) + " for writing (" +
         (why == SysErr::kLocked ? "locked by another program" : "permission denied") +
         "): passed over";
}

std::string modified(int32_t count) { return "Messages modified -" + number_text(count); }

std::string elapsed_time(std::string_view elapsed) {
  return std::string("Elapsed Time      - ").append(elapsed);
}

std::string unexpected_error(bool bell, int16_t number) {
  return (bell ? std::string(1, kBell) : std::string()) + " Unexpected Error " + number_text(number);
}

std::string at_location(int16_t location) { return " at " + number_text(location); }

}  // namespace novra::texts
