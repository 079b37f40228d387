// JAM message base facts shared by its parts: the sizes, the named offsets of the base header and
// of a message header, the attribute bits, and the bounds-checked little-endian reader every
// field goes through. All numbers of a base are little-endian 32-bit words (16-bit for a few
// message header fields).
//
// A base is four files beside each other, NAME.jhr (the base header, then the message headers),
// NAME.jdx (the index), NAME.jdt (the texts) and NAME.jlr (last-read pointers). NOVRA reads
// .jdx and .jhr, and writes only a message header's Attribute word and the base's ModCounter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace novra::jam {

/// Both headers start with these four bytes.
inline constexpr std::string_view kSignature{"JAM\0", 4};

// The base header: the first 1,024 bytes of .jhr.
//
//   offset size field            offset size field
//        0    4 signature           16    4 PasswordCRC (0xFFFFFFFF: none)
//        4    4 DateCreated         20    4 BaseMsgNum: the number of index record 0
//        8    4 ModCounter          24 1000 reserved
//       12    4 ActiveMsgs
inline constexpr std::size_t kBaseHeaderSize = 1024;
inline constexpr std::size_t kModCounterOffset = 8;
inline constexpr std::size_t kBaseMsgNumOffset = 20;

// An index record of .jdx: one per message number from BaseMsgNum on.
inline constexpr std::size_t kIndexRecordSize = 8;
inline constexpr std::size_t kRecipientCrcOffset = 0;  // CRC-32 of the lower-case recipient name
inline constexpr std::size_t kHeaderOffsetOffset = 4;  // where the message header starts in .jhr
/// Both words of a record hold this when no message has its number.
inline constexpr uint32_t kNoMessage = 0xFFFFFFFF;

// A message header: 76 fixed bytes, then SubfieldLen bytes of subfields.
//
//   offset size field            offset size field
//        0    4 signature           40    4 DateReceived
//        4    2 Revision (1)        44    4 DateProcessed
//        6    2 reserved            48    4 MessageNumber
//        8    4 SubfieldLen         52    4 Attribute
//       12    4 TimesRead           56    4 Attribute2
//       16    4 MSGIDcrc            60    4 TxtOffset in .jdt
//       20    4 REPLYcrc            64    4 TxtLen
//       24   12 ReplyTo, Reply1st,  68    4 PasswordCRC
//              ReplyNext           72    4 Cost
//       36    4 DateWritten
inline constexpr std::size_t kMessageHeaderSize = 76;
inline constexpr std::size_t kSubfieldLenOffset = 8;
inline constexpr std::size_t kDateWrittenOffset = 36;  // seconds since 1970, the writer's clock
inline constexpr std::size_t kMessageNumberOffset = 48;
inline constexpr std::size_t kAttributeOffset = 52;
inline constexpr std::size_t kTxtLenOffset = 64;  // TxtLen: the bytes of its text in .jdt

// A subfield: LoID (2), HiID (2), DatLen (4), then DatLen bytes of data. The two IDs read as one
// 32-bit identifier, HiID 0 for every kind the format defines: 0 OADDRESS, 1 DADDRESS, 2 the
// sender's name, 3 the receiver's, 4 MSGID, 5 REPLYID, 6 the subject, 7 PID, ... NOVRA reads
// DADDRESS, and the subject of a file attach (the files it names) for a listing.
inline constexpr std::size_t kSubfieldHeaderSize = 8;
inline constexpr uint16_t kDestinationAddressId = 1;  // DADDRESS
inline constexpr uint16_t kSubjectId = 6;
/// The longest address text a DADDRESS subfield may hold.
inline constexpr std::size_t kMaxAddressSize = 100;

// Attribute bits of a message header:
//   0x00000001 LOCAL         0x00000100 CRASH         0x00010000 RECEIPTREQ   0x01000000 TYPEECHO
//   0x00000002 INTRANSIT     0x00000200 IMMEDIATE     0x00020000 CONFIRMREQ   0x02000000 TYPENET
//   0x00000004 PRIVATE       0x00000400 DIRECT        0x00040000 ORPHAN       0x20000000 NODISP
//   0x00000008 READ          0x00000800 GATE          0x00080000 ENCRYPT      0x40000000 LOCKED
//   0x00000010 SENT          0x00001000 FILEREQUEST   0x00100000 COMPRESS     0x80000000 DELETED
//   0x00000020 KILLSENT      0x00002000 FILEATTACH    0x00200000 ESCAPED
//   0x00000040 ARCHIVESENT   0x00004000 TRUNCFILE     0x00400000 FPU
//   0x00000080 HOLD          0x00008000 KILLFILE      0x00800000 TYPELOCAL
// Those NOVRA reads or writes:
inline constexpr uint32_t kAttrRead = 0x00000008;
inline constexpr uint32_t kAttrSent = 0x00000010;
inline constexpr uint32_t kAttrHold = 0x00000080;
inline constexpr uint32_t kAttrCrash = 0x00000100;
inline constexpr uint32_t kAttrDirect = 0x00000400;
inline constexpr uint32_t kAttrFileAttach = 0x00002000;
inline constexpr uint32_t kAttrDeleted = 0x80000000;

/// The little-endian word of `size` bytes (2 or 4) at `offset`; none when the bytes end first.
/// Inline: a walk over a base reads millions of them.
inline std::optional<uint32_t> word_at(std::string_view bytes, std::size_t offset,
                                       std::size_t size = 4) {
  if (offset > bytes.size() || bytes.size() - offset < size) return std::nullopt;
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
  // The 32-bit word spelled out, which compilers make one load.
  if (size == 4) {
    return at[0] | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
  }
  uint32_t word = 0;
  for (std::size_t i = 0; i < size; ++i) word |= static_cast<uint32_t>(at[i]) << (8 * i);
  return word;
}

/// A 32-bit word as four little-endian bytes, as a write puts it into a file.
std::string word_bytes(uint32_t word);

}  // namespace novra::jam
