// The busy flag a run holds and the steps it records in it.
#include "app/busy_flag_hold.h"

#include <exception>

#include "app/outbound_files.h"
#include "platform/shared_file.h"

namespace novra {

BusyFlagHold::BusyFlagHold(FileSystem& files, uint32_t pid)
    : files_(files), pid_(pid), owner_(pid), failures_(std::uncaught_exceptions()) {}

BusyFlagHold::~BusyFlagHold() {
  if (in_step_ && std::uncaught_exceptions() != failures_) keep();
  release();
}

FlagTake BusyFlagHold::take(const OutboundFolder& folder, const std::string& name,
                            const std::optional<MoveStep>& step) {
  const std::string temp = std::string(kOutboundTempStart) + std::to_string(pid_) +
                           std::string(kOutboundTempEnd);
  const auto make = [&] { return files_.create_new_in(folder.handle, temp); };
  Result<int> made = unless_interrupted(make);
  if (made.err() == SysErr::kExists) {
    // Left by a run of this id that was killed: it is this run's now.
    (void)files_.remove_in(folder.handle, temp);
    made = unless_interrupted(make);
  }
  if (!made.ok()) {
    return made.err() == SysErr::kExists ? FlagTake::busy() : FlagTake::failed(made.err());
  }
  file_.emplace(files_, *made);
  const Written written = write_whole(files_, *made, 0, text(step));
  const SysErr linked =
      written.whole ? files_.link_in(folder.handle, temp, name) : SysErr::kNone;
  (void)files_.remove_in(folder.handle, temp);
  if (!written.whole || linked != SysErr::kNone) {
    file_.reset();
    // The name exists: another program holds the node.
    if (linked == SysErr::kExists) return FlagTake::busy();
    return FlagTake::failed(written.whole ? linked : written.err);
  }
  const Result<FileStatus> made_status = files_.stat_open(*made);
  if (made_status.ok()) identity_ = {made_status->device, made_status->identity};
  held_as(folder, name);
  in_step_ = step.has_value();
  return FlagTake::held();
}

FlagTake BusyFlagHold::take_over(const OutboundFolder& folder, const std::string& name,
                                 const std::string& dead_bytes, uint32_t dead_pid) {
  SharedOpen opened = open_shared(files_, folder.handle, folder.path, name, OpenMode::kReadWrite);
  if (const SharedRefusal* refused = std::get_if<SharedRefusal>(&opened)) {
    // Gone: another run took it over and is done with it. No regular file now (its status says
    // so, no call failed): no flag of NOVRA's, whatever it was when it was judged.
    if (refused->why == SharedRefusal::Why::kMissing || refused->err == SysErr::kNone) {
      return FlagTake::busy();
    }
    return FlagTake::failed(refused->err);
  }
  OpenFile& file = std::get<SharedFile>(opened).file;
  const int handle = file.handle();
  const SysErr locked = files_.try_lock_first_byte(handle);
  if (locked == SysErr::kLocked) return FlagTake::busy();  // another run is taking it over
  if (locked != SysErr::kNone) return FlagTake::failed(locked);
  // Its status again under the lock: what it holds now is what is compared and written.
  const Result<FileStatus> st = unless_interrupted([&] { return files_.stat_open(handle); });
  if (!st.ok()) return FlagTake::failed(st.err());
  const Result<FileStatus> named = files_.stat_in(folder.handle, name);
  if (!named.ok() || named->device != st->device || named->identity != st->identity ||
      !st->owned_by_self || st->others_may_write) {
    return FlagTake::busy();
  }
  // Past the bound of every read, it is no flag that was judged: not taken, as a failed read.
  if (st->size > kLargestRead) return FlagTake::failed(SysErr::kNone);
  const Result<std::string> now = read_from_start(files_, handle, st->size);
  if (!now.ok()) return FlagTake::failed(now.err());
  if (*now != dead_bytes) return FlagTake::busy();
  if (const Written written = write_whole(files_, handle, 0, *now); !written.whole) {
    return FlagTake::failed(written.err);
  }
  file_.emplace(files_, file.release());
  identity_ = {st->device, st->identity};
  held_as(folder, name);
  owner_ = dead_pid;
  in_step_ = parse_busy_flag(*now).step.has_value();
  return FlagTake::held();
}

Written BusyFlagHold::record(const MoveStep& step) {
  in_step_ = true;
  return write_whole(files_, file_->handle(), 0, text(step));
}

void BusyFlagHold::leave() {
  if (in_step_) {
    keep();
  } else {
    release();
  }
}

void BusyFlagHold::release() {
  if (!file_) return;
  const Result<FileStatus> named = files_.stat_in(folder_, name_);
  if (identity_ && named.ok() && std::make_pair(named->device, named->identity) == *identity_) {
    (void)files_.remove_in(folder_, name_);
  }
  file_.reset();
}

std::string BusyFlagHold::text(const std::optional<MoveStep>& step) const {
  std::string bytes = busy_flag_text(owner_, step);
  if (bytes.size() < kFlagSize) bytes.resize(kFlagSize, ' ');
  return bytes;
}

void BusyFlagHold::held_as(const OutboundFolder& folder, const std::string& name) {
  folder_ = folder.handle;
  name_ = name;
  path_ = folder.path + name;
}

}  // namespace novra
