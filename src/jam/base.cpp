// The base header and the index records.
#include "jam/base.h"

#include "jam/format.h"

namespace novra::jam {

std::string_view reason(BaseDefect defect) {
  switch (defect) {
    case BaseDefect::kShort:
      return "base header incomplete";
    case BaseDefect::kNoSignature:
      return "no JAM signature";
  }
  return "";
}

std::variant<BaseHeader, BaseDefect> parse_base_header(std::string_view bytes) {
  if (bytes.size() < kBaseHeaderSize) return BaseDefect::kShort;
  if (bytes.substr(0, kSignature.size()) != kSignature) return BaseDefect::kNoSignature;
  // The size check above makes every word below readable.
  return BaseHeader{
      .mod_counter = *word_at(bytes, kModCounterOffset),
      .base_msg_num = *word_at(bytes, kBaseMsgNumOffset),
  };
}

std::string next_mod_counter(uint32_t mod_counter) {
  return word_bytes(mod_counter + 1);  // unsigned: wraps
}

bool IndexRecord::has_message() const {
  return !(recipient_crc == kNoMessage && header_offset == kNoMessage);
}

std::size_t index_records(uint64_t index_size) {
  return static_cast<std::size_t>(index_size / kIndexRecordSize);
}

std::optional<IndexRecord> index_record(std::string_view index, std::size_t position) {
  if (position >= index_records(index.size())) return std::nullopt;
  const std::size_t at = position * kIndexRecordSize;
  return IndexRecord{*word_at(index, at + kRecipientCrcOffset),
                     *word_at(index, at + kHeaderOffsetOffset)};
}

std::optional<uint32_t> message_number_at(const BaseHeader& base, std::size_t position) {
  const uint64_t number = uint64_t{base.base_msg_num} + position;
  if (number > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(number);
}

}  // namespace novra::jam
