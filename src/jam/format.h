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
inline constexpr std::size_t kDateCreatedOffset = 4;
inline constexpr std::size_t kModCounterOffset = 8;
inline constexpr std::size_t kActiveMsgsOffset = 12;
inline constexpr std::size_t kBasePasswordCrcOffset = 16;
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
inline constexpr std::size_t kRevisionOffset = 4;
inline constexpr std::size_t kSubfieldLenOffset = 8;
inline constexpr std::size_t kMessageNumberOffset = 48;
inline constexpr std::size_t kAttributeOffset = 52;
inline constexpr std::size_t kAttributeSize = 4;
inline constexpr std::size_t kTxtOffsetOffset = 60;
inline constexpr std::size_t kTxtLenOffset = 64;

// A subfield: LoID (2), HiID (2), DatLen (4), then DatLen bytes of data. The two IDs read as one
// 32-bit identifier; every one NOVRA knows has HiID 0.
inline constexpr std::size_t kSubfieldHeaderSize = 8;
inline constexpr uint16_t kOriginAddressId = 0;       // OADDRESS
inline constexpr uint16_t kDestinationAddressId = 1;  // DADDRESS
inline constexpr uint16_t kSenderNameId = 2;
inline constexpr uint16_t kReceiverNameId = 3;
inline constexpr uint16_t kMsgIdId = 4;
inline constexpr uint16_t kSubjectId = 6;
/// The longest address text a DADDRESS subfield may hold.
inline constexpr std::size_t kMaxAddressSize = 100;

// Attribute bits of a message header.
inline constexpr uint32_t kAttrLocal = 0x00000001;
inline constexpr uint32_t kAttrInTransit = 0x00000002;
inline constexpr uint32_t kAttrPrivate = 0x00000004;
inline constexpr uint32_t kAttrRead = 0x00000008;
inline constexpr uint32_t kAttrSent = 0x00000010;
inline constexpr uint32_t kAttrKillSent = 0x00000020;
inline constexpr uint32_t kAttrArchiveSent = 0x00000040;
inline constexpr uint32_t kAttrHold = 0x00000080;
inline constexpr uint32_t kAttrCrash = 0x00000100;
inline constexpr uint32_t kAttrImmediate = 0x00000200;
inline constexpr uint32_t kAttrDirect = 0x00000400;
inline constexpr uint32_t kAttrGate = 0x00000800;
inline constexpr uint32_t kAttrFileRequest = 0x00001000;
inline constexpr uint32_t kAttrFileAttach = 0x00002000;
inline constexpr uint32_t kAttrTruncFile = 0x00004000;
inline constexpr uint32_t kAttrKillFile = 0x00008000;
inline constexpr uint32_t kAttrReceiptReq = 0x00010000;
inline constexpr uint32_t kAttrConfirmReq = 0x00020000;
inline constexpr uint32_t kAttrOrphan = 0x00040000;
inline constexpr uint32_t kAttrEncrypt = 0x00080000;
inline constexpr uint32_t kAttrCompress = 0x00100000;
inline constexpr uint32_t kAttrEscaped = 0x00200000;
inline constexpr uint32_t kAttrFpu = 0x00400000;
inline constexpr uint32_t kAttrTypeLocal = 0x00800000;
inline constexpr uint32_t kAttrTypeEcho = 0x01000000;
inline constexpr uint32_t kAttrTypeNet = 0x02000000;
inline constexpr uint32_t kAttrNoDisp = 0x20000000;
inline constexpr uint32_t kAttrLocked = 0x40000000;
inline constexpr uint32_t kAttrDeleted = 0x80000000;

/// The little-endian word of `size` bytes (2 or 4) at `offset`; none when the bytes end first.
/// Inline: a walk over a base reads millions of them.
inline std::optional<uint32_t> word_at(std::string_view bytes, std::size_t offset,
                                       std::size_t size = 4) {
  if (offset > bytes.size() || bytes.size() - offset < size) return std::nullopt;
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
  uint32_t word = 0;
  for (std::size_t i = 0; i < size; ++i) word |= static_cast<uint32_t>(at[i]) << (8 * i);
  return word;
}

/// A 32-bit word as four little-endian bytes, as a write puts it into a file.
std::string word_bytes(uint32_t word);

}  // namespace novra::jam
