// The JAM base builder.
#include "support/jam_base.h"

#include <algorithm>
#include <stdexcept>

#include "jam/format.h"
#include "support/memory_file_system.h"
#include "support/temp_dir.h"

namespace novra {
namespace {

// Assembles the files of a JAM base as strings, damaged on request, and works out what a run
// should leave in them. build_jam_base takes the messages in order, appending headers to .jhr and
// texts to .jdt while it gathers index records in a map; .jdx is written from that map afterwards,
// so gaps between numbers can be filled. The header offsets it notes are how attribute() and
// changed_base_files later find a message's words. Cuts come last, once offsets and counts are
// settled.
void put_word(std::string& bytes, std::size_t offset, uint32_t word, std::size_t size = 4) {
  for (std::size_t i = 0; i < size; ++i) {
    bytes[offset + i] = static_cast<char>((word >> (8 * i)) & 0xFF);
  }
}

// Bytes 2 and 3 of the subfield's header stay zero, and the length counts the data alone: "Sysop"
// under id 3 starts 03 00 00 00 05 00 00 00.
std::string subfield(uint16_t id, std::string_view data) {
  std::string bytes(jam::kSubfieldHeaderSize, '\0');
  put_word(bytes, 0, id, 2);
  put_word(bytes, 4, static_cast<uint32_t>(data.size()));
  bytes += data;
  return bytes;
}

// ASCII letters only, whatever the locale, so the recipient CRC does not depend on the machine;
// bytes above 127 pass unchanged.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// Throws when the word is not there, as in a .jhr cut short of it, so a test stops with the offset
// named instead of comparing a made-up value.
uint32_t word_of(std::string_view bytes, std::size_t offset) {
  const std::optional<uint32_t> word = jam::word_at(bytes, offset);
  if (!word) throw std::out_of_range("JAM base: no word at " + std::to_string(offset));
  return *word;
}

}  // namespace

uint32_t jam_crc32(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (const char c : bytes) {
    // Without the cast a char of 0x80 or more could be negative and, widened to 32 bits, flip the
    // upper bits of the CRC too.
    crc ^= static_cast<uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320 : 0);
  }
  return crc;
}

JamBase build_jam_base(const JamBaseFields& fields) {
  JamBase base;
  base.jhr.assign(jam::kBaseHeaderSize, '\0');
  base.jhr.replace(0, 4, fields.bad_base_signature ? std::string_view("JAM!") : jam::kSignature);
  put_word(base.jhr, jam::kDateCreatedOffset, fields.date_created);
  put_word(base.jhr, jam::kModCounterOffset, fields.mod_counter);
  put_word(base.jhr, jam::kBasePasswordCrcOffset, 0xFFFFFFFF);
  put_word(base.jhr, jam::kBaseMsgNumOffset, fields.base_msg_num);

  // Index records by number; holes and gaps between numbers read as "no message".
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> records;
  // Holes go in first, so a message that bears the same number replaces the hole. A hole past the
  // last message makes the index longer.
  for (const uint32_t hole : fields.holes) records[hole] = {jam::kNoMessage, jam::kNoMessage};
  uint32_t next = fields.base_msg_num;
  uint32_t active = 0;
  for (const JamMessageFields& m : fields.messages) {
    // With BaseMsgNum 1, messages numbered 0, 5 and 0 become 1, 5 and 6. A number below BaseMsgNum
    // is refused because the index has no record for it.
    const uint32_t number = m.number != 0 ? m.number : next;
    if (number < fields.base_msg_num)
      throw std::invalid_argument("JAM base: number below BaseMsgNum");
    next = number + 1;

    std::string subfields = subfield(jam::kSenderNameId, m.from) +
                            subfield(jam::kReceiverNameId, m.to) +
                            subfield(jam::kSubjectId, m.subject);
    if (m.origin) subfields += subfield(jam::kOriginAddressId, *m.origin);
    if (m.destination) subfields += subfield(jam::kDestinationAddressId, *m.destination);
    subfields += m.extra_subfields;

    std::string header(jam::kMessageHeaderSize, '\0');
    header.replace(0, 4, m.bad_signature ? std::string_view("JAM!") : jam::kSignature);
    put_word(header, jam::kRevisionOffset, 1, 2);
    put_word(header, jam::kSubfieldLenOffset,
             m.subfield_len.value_or(static_cast<uint32_t>(subfields.size())));
    put_word(header, 16, 0xFFFFFFFF);           // MSGIDcrc: none
    put_word(header, 20, 0xFFFFFFFF);           // REPLYcrc: none
    put_word(header, jam::kDateWrittenOffset, m.date_written.value_or(fields.date_created));
    put_word(header, jam::kMessageNumberOffset, m.message_number_field.value_or(number));
    const uint32_t attribute = m.attribute | (m.deleted ? jam::kAttrDeleted : 0);
    put_word(header, jam::kAttributeOffset, attribute);
    // Read before the text is appended below, the size of .jdt is where this text starts.
    put_word(header, jam::kTxtOffsetOffset, static_cast<uint32_t>(base.jdt.size()));
    put_word(header, jam::kTxtLenOffset, static_cast<uint32_t>(m.text.size()));
    put_word(header, 68, 0xFFFFFFFF);  // PasswordCRC: none

    const auto offset = static_cast<uint32_t>(base.jhr.size());
    // Keeps the real offset even when index_offset sends the index record elsewhere, so
    // attribute() still finds the header. A number used twice leads to its later header.
    base.header_offsets[number] = offset;
    base.jhr += header + subfields;
    base.jdt += m.text;
    records[number] = {jam_crc32(lower(m.to)), m.index_offset.value_or(offset)};
    if (!m.deleted) ++active;
  }
  put_word(base.jhr, jam::kActiveMsgsOffset, active);

  if (!records.empty()) {
    const uint32_t last = records.rbegin()->first;
    // One record per number up to the highest, all ones unless the map has it: BaseMsgNum 1 with
    // messages 1 and 4 gives four records, the second and third saying "no message".
    for (uint32_t number = fields.base_msg_num; number <= last; ++number) {
      std::string record(jam::kIndexRecordSize, '\xFF');
      if (const auto found = records.find(number); found != records.end()) {
        put_word(record, jam::kRecipientCrcOffset, found->second.first);
        put_word(record, jam::kHeaderOffsetOffset, found->second.second);
      }
      base.jdx += record;
    }
  }
  // Taking the smaller size keeps a cut beyond the end from padding the file with zeros.
  if (fields.cut_jhr_at) base.jhr.resize(std::min(base.jhr.size(), *fields.cut_jhr_at));
  if (fields.cut_jdx_at) base.jdx.resize(std::min(base.jdx.size(), *fields.cut_jdx_at));
  return base;
}

uint32_t JamBase::attribute(uint32_t number) const {
  return word_of(jhr, header_offsets.at(number) + jam::kAttributeOffset);
}

uint32_t JamBase::mod_counter() const { return word_of(jhr, jam::kModCounterOffset); }

std::map<std::string, std::string> JamBase::files(std::string_view name) const {
  const std::string n(name);
  return {{n + ".jhr", jhr}, {n + ".jdx", jdx}, {n + ".jdt", jdt}, {n + ".jlr", jlr}};
}

std::map<std::string, std::string> changed_base_files(const JamBase& base, const std::string& path,
                                                      const std::map<uint32_t, uint32_t>& attributes,
                                                      std::map<std::string, std::string> files) {
  std::string jhr = base.jhr;
  for (const auto& [number, attribute] : attributes) {
    jhr.replace(base.header_offsets.at(number) + jam::kAttributeOffset, 4, jam::word_bytes(attribute));
  }
  if (!attributes.empty()) {
    jhr.replace(jam::kModCounterOffset, 4, jam::word_bytes(base.mod_counter() + 1));
  }
  files[path + ".jhr"] = jhr;
  return files;
}

std::string locked_writes_broken(const std::vector<MemoryFileSystem::Write>& writes,
                                 const std::string& jhr, std::size_t attribute_writes) {
  // Three changed attributes call for four writes, ModCounter's being the extra one; no change
  // calls for none.
  const std::size_t expected = attribute_writes + (attribute_writes > 0 ? 1 : 0);
  if (writes.size() != expected) {
    return std::to_string(writes.size()) + " writes instead of " + std::to_string(expected);
  }
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const std::string which = "write " + std::to_string(i + 1) + " ";
    if (writes[i].path != jhr) return which + "went to " + writes[i].path;
    if (!writes[i].under_first_byte_lock) return which + "was made without the lock";
    if (writes[i].bytes.size() != 4) return which + "was of " + std::to_string(writes[i].bytes.size()) + " bytes";
    const bool last = i + 1 == writes.size();
    // Two truths compared: the offset must be ModCounter's on the last write and must not be on an
    // earlier one. Where the other writes land is not checked.
    if ((writes[i].offset == static_cast<int64_t>(jam::kModCounterOffset)) != last) {
      return which + (last ? "was not ModCounter's" : "was ModCounter's before the last");
    }
  }
  return "";
}

void add_jam_base(MemoryFileSystem& files, const std::string& path, const JamBase& base) {
  for (const auto& [name, bytes] : base.files(path)) files.add_file(name, bytes);
}

void write_jam_base(const TempDir& dir, const std::string& relative, const JamBase& base) {
  for (const auto& [name, bytes] : base.files(relative)) dir.write(name, bytes);
}

}  // namespace novra
