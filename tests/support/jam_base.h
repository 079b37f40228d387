// JAM message bases for tests, built byte by byte: a valid base from a list of messages, with
// knobs that break it the ways a damaged or hostile base is broken.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jam/format.h"
#include "support/memory_file_system.h"

namespace novra::jam {

// Facts of the format a fixture writes and NOVRA never reads (see jam/format.h for those it does).
inline constexpr std::size_t kDateCreatedOffset = 4;
inline constexpr std::size_t kActiveMsgsOffset = 12;
inline constexpr std::size_t kBasePasswordCrcOffset = 16;
inline constexpr std::size_t kRevisionOffset = 4;
inline constexpr std::size_t kTxtOffsetOffset = 60;
inline constexpr std::size_t kAttributeSize = 4;
inline constexpr uint16_t kOriginAddressId = 0;  // OADDRESS
inline constexpr uint16_t kSenderNameId = 2;
inline constexpr uint16_t kReceiverNameId = 3;
inline constexpr uint32_t kAttrLocal = 0x00000001;
inline constexpr uint32_t kAttrPrivate = 0x00000004;
inline constexpr uint32_t kAttrImmediate = 0x00000200;
inline constexpr uint32_t kAttrTypeNet = 0x02000000;

}  // namespace novra::jam

namespace novra {

class TempDir;

struct JamMessageFields {
  uint32_t number = 0;  // 0: one more than the message before (BaseMsgNum for the first)
  // As a mail editor leaves outgoing netmail: LOCAL, PRIVATE, TYPENET, not SENT.
  uint32_t attribute = jam::kAttrLocal | jam::kAttrPrivate | jam::kAttrTypeNet;
  std::optional<std::string> destination = "2:250/2";  // DADDRESS; none: no such subfield
  std::optional<std::string> origin = "2:250/1";       // OADDRESS
  std::string from = "Test Sysop";
  std::string to = "Sysop";
  std::string subject = "test";
  std::string text = "Hello\r";
  std::optional<uint32_t> date_written{};  // DateWritten; none: the base's DateCreated
  bool deleted = false;  // DELETED set, the header and index record kept as a deletion leaves them

  // Breakage.
  std::string extra_subfields{};           // raw bytes after the subfields, counted in SubfieldLen
  std::optional<uint32_t> subfield_len{};  // a SubfieldLen other than the subfields' size
  bool bad_signature = false;              // "JAM\0" of the header spelt "JAM!"
  std::optional<uint32_t> index_offset{};  // an index record that points elsewhere
  std::optional<uint32_t> message_number_field{};  // a MessageNumber other than the index's number
};

struct JamBaseFields {
  std::vector<JamMessageFields> messages{};
  uint32_t base_msg_num = 1;
  uint32_t mod_counter = 1;
  uint32_t date_created = 0x5F000000;
  // Numbers whose index record says "no message" (both words all ones), as gaps between the
  // messages' numbers do too.
  std::vector<uint32_t> holes{};

  // Breakage.
  bool bad_base_signature = false;          // the base header spelt "JAM!"
  std::optional<std::size_t> cut_jhr_at{};  // .jhr cut to this many bytes
  std::optional<std::size_t> cut_jdx_at{};  // .jdx cut to this many bytes
};

struct JamBase {
  std::string jhr;
  std::string jdx;
  std::string jdt;
  std::string jlr;
  /// Where each message's header starts in .jhr, by message number (the number the index gives).
  std::map<uint32_t, uint32_t> header_offsets;

  /// The Attribute word of the header of message `number`.
  uint32_t attribute(uint32_t number) const;
  uint32_t mod_counter() const;
  /// The four files by name: "<name>.jhr" and so on.
  std::map<std::string, std::string> files(std::string_view name) const;
};

JamBase build_jam_base(const JamBaseFields& fields);

/// JAM's CRC-32 of a text (the index's recipient CRC is that of the name in lower case): the
/// common reflected polynomial 0xEDB88320, started at all ones and not inverted at the end.
uint32_t jam_crc32(std::string_view bytes);

/// The files as a run leaves them that changed the Attribute words of these messages (by
/// number): `files` (the store's files before) with `path` + ".jhr" holding the new words, and
/// ModCounter one more when any changed.
std::map<std::string, std::string> changed_base_files(const JamBase& base, const std::string& path,
                                                      const std::map<uint32_t, uint32_t>& attributes,
                                                      std::map<std::string, std::string> files);

/// How a run writes a base: every write to `jhr` under its first-byte lock, four bytes of an
/// Attribute word each, and ModCounter last, once, when any was written. The first write that is
/// not so, empty when all are.
std::string locked_writes_broken(const std::vector<MemoryFileSystem::Write>& writes,
                                 const std::string& jhr, std::size_t attribute_writes);

/// The base's files put at `path` + ".jhr" and so on, in memory or in a real folder.
void add_jam_base(MemoryFileSystem& files, const std::string& path, const JamBase& base);
void write_jam_base(const TempDir& dir, const std::string& relative, const JamBase& base);

}  // namespace novra
