// The whole write of an open file of the outbound.
#include "app/outbound_files.h"

#include "platform/transfer.h"

namespace novra {

Written write_whole(FileSystem& files, int handle, int64_t offset, std::string_view bytes) {
  const Transfer t = write_fully_at(files, handle, offset, bytes);
  return {t.err == SysErr::kNone && t.total == bytes.size(), t.err};
}

}  // namespace novra
