// Program-wide state: everything the steps of a run share, under the names the design gives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dos/folder_search.h"
#include "dos/message_file.h"
#include "platform/platform.h"

namespace novra {

/// Stages reported by the error trap as the failure's location.
inline constexpr int16_t kStageStartUp = 0;
inline constexpr int16_t kStageMain = 2;
inline constexpr int16_t kStageProgress = 1089;
inline constexpr int16_t kStageMessage = 1090;

struct RunState {
  explicit RunState(const Platform& p)
      : console(p.console), clock(p.clock), file_system(p.files) {}

  Console& console;
  Clock& clock;
  FileSystem& file_system;

  // Start-up and header lines.
  std::string START_TIME;
  std::string BACKSPACES;
  std::string BEEP;
  std::string TITLE_LINE_1;
  std::string TITLE_LINE_2;

  // Command line. ADDR_ARGS holds entry 1 at index 0; there is no limit on their number.
  std::string CMD_LINE;
  std::string CURRENT_NET;
  std::string SWITCHES;
  std::vector<std::string> ADDR_ARGS;
  int32_t ADDR_COUNT = 0;
  int16_t SWITCH_CONFLICT = 0;
  int16_t ATTACH_NOTICE_STATE = 0;

  // Configuration.
  std::string NETMAIL_DIR;

  // Folder scan.
  std::string NAME_BUF;
  std::string HEADER_BUF;
  std::string MSG_NUMBER;
  std::optional<FolderSearch> search;
  std::optional<FoundEntry> found;
  std::optional<MessageFile> message;
  bool scan_started = false;   // SCAN_FOLDER has begun: failure 14 gives up the message
  std::size_t DIR_LEN = 0;
  std::string SEARCH_SPEC;
  int16_t SEARCH_STATUS = 0;
  int16_t NAME_LEN = 0;
  std::string FULL_NAME;
  int16_t MSG_VALUE = 0;
  int16_t ENTRY_ATTR = 0;
  int16_t SKIP_MSG = 0;
  int16_t OPEN_STATUS = 0;
  int32_t READ_COUNT = 0;
  int16_t READ_STATUS = 0;

  // Address matching.
  std::string DEST_NET;
  std::string DEST_NODE;
  std::string DEST_POINT;
  std::string MSG_ADDRESS;

  // Attribute update. The count is 32-bit: a large folder must not overflow it.
  int ATTR_LOW = 0;
  int ATTR_HIGH = 0;
  int32_t MSGS_MODIFIED = 0;

  // Error trap.
  int16_t ERROR_CODE = 0;
  int16_t ERROR_LOCATION = 0;
  int16_t stage = kStageStartUp;

  // Exit code, 0 until recorded.
  int exit_code = 0;
};

}  // namespace novra
