// The console bytes that whole-run tests expect, written out in full here once so that a test
// states a run's output as a sum of these.
#pragma once

#include <string>

namespace novra::expected {

/// One console line: its text and the CR LF the console ends every line with.
inline std::string line(const std::string& text) { return text + "\r\n"; }

/// The header lines for a netmail folder, as every scanning run prints them.
inline std::string header_lines(const std::string& netmail_dir) {
  return "NOVRA 1.0 - Crash/Hold flags for FidoNet netmail\r\n\r\n"
         "Sets or strips Crash and Hold on unsent *.MSG messages\r\n\r\n"
         "Scanning " + netmail_dir + " ...\r\n\r\n";
}

/// The same for a JAM base and for the outbound, whose second title line says what they change.
inline std::string jam_header_lines(const std::string& base) {
  return "NOVRA 1.0 - Crash/Hold flags for FidoNet netmail\r\n\r\n"
         "Sets or strips Crash and Hold on unsent JAM messages\r\n\r\n"
         "Scanning " + base + " ...\r\n\r\n";
}
inline std::string outbound_header_lines(const std::string& outbound) {
  return "NOVRA 1.0 - Crash/Hold flags for FidoNet netmail\r\n\r\n"
         "Sets or strips Crash and Hold on packed outbound mail, node by node\r\n\r\n"
         "Scanning " + outbound + " ...\r\n\r\n";
}

/// The header lines of a run that changes a netmail store's messages and then the outbound's
/// packed mail: the title lines once, then the "Scanning" line of the messages' store.
inline std::string combined_header_lines(const std::string& netmail, bool jam = false) {
  return "NOVRA 1.0 - Crash/Hold flags for FidoNet netmail\r\n\r\n"
         "Sets or strips Crash and Hold on unsent " + std::string(jam ? "JAM" : "*.MSG") +
         " messages and packed mail\r\n\r\n"
         "Scanning " + netmail + " ...\r\n\r\n";
}
/// The lines that begin the outbound's scan after the messages'.
inline std::string scanning_next(const std::string& outbound) {
  return "\r\nScanning " + outbound + " ...\r\n\r\n";
}

/// The progress text of one file.
inline std::string progress(const std::string& number) {
  const std::string bs(15, '\b');
  return std::string(14, ' ') + bs + "Reading " + number + bs;
}

/// The last lines of a scan, the erase line first.
inline std::string end_of_scan() {
  const std::string bs(15, '\b');
  return bs + std::string(14, ' ') + bs + "\r\nEnd of Scan \r\n";
}

inline const std::string kNoFiles = "\r\n\a** No Files **\r\n\r\n";

/// A skip line with its reason (" header incomplete", " write failed", ...).
inline std::string skipping(const std::string& number, const std::string& reason) {
  return "\r\n\aSkipping #" + number + reason + "\r\n";
}

/// The run summary for a count, with an elapsed time of 00:00:00.
inline std::string summary(int modified) {
  return "\r\nMessages modified - " + std::to_string(modified) +
         "\r\nElapsed Time      - 00:00:00\r\n";
}

/// The summary of an outbound run, which counts nodes.
inline std::string node_summary(int modified) {
  return "\r\nNodes modified    - " + std::to_string(modified) +
         "\r\nElapsed Time      - 00:00:00\r\n";
}

/// The summary of a run that changed messages and then the outbound, a count of each.
inline std::string combined_summary(int messages, int nodes, bool dry_run = false) {
  const std::string mark = dry_run ? " (dry run)" : "";
  return "\r\nMessages modified - " + std::to_string(messages) + mark +
         "\r\nNodes modified    - " + std::to_string(nodes) + mark +
         "\r\nElapsed Time      - 00:00:00\r\n";
}

/// The twelve lines of the usage screen.
inline std::string usage_screen() {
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

/// The report of a failure that ends the run; the bell once the header lines are out.
inline std::string error_report(const std::string& number, const std::string& location,
                                bool bell = true) {
  return "\r\n" + std::string(bell ? "\a" : "") + " Unexpected Error  " + number + " at  " +
         location + "\r\n\r\n";
}

}  // namespace novra::expected
