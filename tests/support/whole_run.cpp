// Whole runs and the console texts every run shares.
#include "support/whole_run.h"

#include "netmail/header.h"
#include "run/program_run.h"
#include "support/messages.h"

namespace novra {

std::string make_message(const MessageFields& fields) {
  std::string m(kHeaderSize, '\0');
  auto put16 = [&m](std::size_t at, int value) {
    m[at] = static_cast<char>(value & 0xFF);
    m[at + 1] = static_cast<char>((value >> 8) & 0xFF);
  };
  const std::string from = "Sysop";
  const std::string to = "Operator";
  const std::string subject = "Test";
  const std::string date = "23 Dec 26  12:00:00";
  m.replace(0, from.size(), from);
  m.replace(36, to.size(), to);
  m.replace(72, subject.size(), subject);
  m.replace(144, date.size(), date);
  put16(166, fields.node);
  put16(168, fields.orig_node);
  put16(172, fields.orig_net);
  put16(174, fields.net);
  put16(186, fields.attr);
  m += fields.text;
  m += '\0';
  return m;
}

std::string make_point_message(MessageFields fields, std::string_view point) {
  fields.text = "\x01TOPT " + std::string(point) + "\r" + fields.text;
  return make_message(fields);
}

uint16_t attribute_of(std::string_view message) {
  return static_cast<uint16_t>(static_cast<unsigned char>(message.at(kAttrOffset)) |
                               (static_cast<unsigned char>(message.at(kAttrOffset + 1)) << 8));
}

RunResult run_whole(FileSystem& files, const std::vector<std::string>& args, FakeClock& clock) {
  FakeConsole console;
  RunResult result;
  result.exit_code = run_novra(Platform{console, clock, files}, args);
  result.out = console.out();
  result.pauses = clock.pauses();
  return result;
}

RunResult run_whole(FileSystem& files, const std::vector<std::string>& args) {
  FakeClock clock;
  return run_whole(files, args, clock);
}

std::string header_lines(const std::string& netmail_dir) {
  return "NOVRA 1.0 - Crash/Hold flags for FidoNet netmail\r\n\r\n"
         "Sets or strips Crash and Hold on unsent *.MSG messages\r\n\r\n"
         "Scanning " + netmail_dir + " ...\r\n\r\n";
}

std::string progress(const std::string& number) {
  const std::string bs(15, '\b');
  return std::string(14, ' ') + bs + "Reading " + number + bs;
}

std::string end_of_scan() {
  const std::string bs(15, '\b');
  return bs + std::string(14, ' ') + bs + "\r\nEnd of Scan \r\n";
}

std::string summary(int modified) {
  return "\r\nMessages modified - " + std::to_string(modified) +
         "\r\nElapsed Time      - 00:00:00\r\n";
}

std::string usage_screen() {
  return "Syntax: NOVRA NET/NODE.POINT /SWITCH(ES)\r\n"
         "\r\n"
         "Valid Switches:\r\n"
         "/C  - set messages to CRASH\r\n"
         "/H  - set messages to HOLD\r\n"
         "\r\n"
         "/XH - Strip HOLD bit from messages\r\n"
         "/XC - Strip CRASH bit from messages\r\n"
         "\r\n"
         "/F  - process file attach messages ONLY\r\n"
         "\r\n"
         "Refer to the documentation for more details\r\n";
}

std::string check_only_attributes_changed(const std::map<std::string, std::string>& before,
                                          const std::map<std::string, std::string>& after) {
  for (const auto& [path, old_bytes] : before) {
    const auto it = after.find(path);
    if (it == after.end()) return path + " is gone";
    const std::string& new_bytes = it->second;
    if (new_bytes.size() != old_bytes.size()) return path + " changed its length";
    for (std::size_t i = 0; i < old_bytes.size(); ++i) {
      if (old_bytes[i] != new_bytes[i] && i != kAttrOffset && i != kAttrOffset + 1) {
        return path + " changed at offset " + std::to_string(i);
      }
    }
  }
  for (const auto& [path, bytes] : after) {
    if (before.count(path) == 0) return path + " was created";
  }
  return "";
}

}  // namespace novra
