#include "files/file_services.h"

#include <memory>
#include <new>

#include "errors/critical_errors.h"
#include "errors/run_time_error.h"
#include "files/access_refusal.h"
#include "files/channel_flush.h"
#include "files/full_path.h"

namespace routecut {
namespace {

// A full path that may be handed to the system to open or rename.
std::string path_without_wildcard(Dos& dos, std::string_view name) {
  FullPath full = make_full_path(dos, name);
  if (full.wildcard) raise_error(error::kBadFileName);
  return std::move(full.path);
}

ErrorNumber rename_error(Dos& dos, std::uint16_t code) {
  switch (code) {
    case dos_error::kFileNotFound:
      return error::kFileNotFound;
    case dos_error::kPathNotFound:
      return error::kPathNotFound;
    // No handle left for a folder of the path, or no room for the new
    // directory entry: the same as for a file that is created.
    case dos_error::kTooManyOpenFiles:
      return error::kTooManyFiles;
    case dos_error::kAccessDenied:
      if (has_extended_error(dos) && dos.extended_error() == dos_error::kCannotMake) {
        return error::kTooManyFiles;
      }
      return error::kFileAlreadyExists;
    case dos_error::kNotSameDevice:
      return error::kRenameAcrossDisks;
    default:
      return error::kIllegalFunctionCall;
  }
}

DosHandle open_for_input(Dos& dos, const std::string& path) {
  const DosResult opened = dos.open(path, DosAccess::read);
  if (!opened.failed()) return opened.value;
  switch (opened.error) {
    case dos_error::kPathNotFound:
      raise_error(error::kPathNotFound);
    case dos_error::kTooManyOpenFiles:
      raise_error(error::kTooManyFiles);
    case dos_error::kAccessDenied:
      raise_error(access_refusal_error(dos));
    default:
      raise_error(error::kFileNotFound);
  }
}

// The error of a refused open for writing, before or after the creation.
[[noreturn]] void raise_output_open_error(Dos& dos, std::uint16_t code, bool after_creation) {
  switch (code) {
    case dos_error::kPathNotFound:
      raise_error(after_creation ? error::kTooManyFiles : error::kPathNotFound);
    case dos_error::kFileNotFound:
      raise_error(after_creation ? error::kFileNotFound : error::kTooManyFiles);
    case dos_error::kAccessDenied:
      raise_error(access_refusal_error(dos));
    default:
      raise_error(error::kTooManyFiles);
  }
}

[[noreturn]] void raise_creation_error(Dos& dos, std::uint16_t code) {
  switch (code) {
    case dos_error::kAccessDenied:
      // No room for another directory entry, or a system that cannot say why.
      if (!has_extended_error(dos) || dos.extended_error() == dos_error::kCannotMake) {
        raise_error(error::kTooManyFiles);
      }
      raise_error(error::kPathFileAccessError);
    case dos_error::kFileNotFound:
      raise_error(error::kFileNotFound);
    default:
      raise_error(error::kTooManyFiles);
  }
}

// Opens the file for writing only, making it first when it is missing. It is
// not cut here: that waits for the channel's first write.
DosHandle open_for_output(Dos& dos, const std::string& path) {
  DosResult opened = dos.open(path, DosAccess::write);
  if (opened.failed() && opened.error == dos_error::kFileNotFound) {
    const DosResult created = dos.create(path);
    if (created.failed()) raise_creation_error(dos, created.error);
    (void)dos.close(created.value);
    opened = dos.open(path, DosAccess::write);
    if (opened.failed()) raise_output_open_error(dos, opened.error, true);
  } else if (opened.failed()) {
    raise_output_open_error(dos, opened.error, false);
  }
  return opened.value;
}

// The record of a channel just opened on a handle; a character device is
// switched to raw mode and gets a buffer of one byte.
std::unique_ptr<ChannelRecord> make_record(Dos& dos, std::string&& path, ChannelMode mode,
                                           std::int16_t channel, DosHandle handle) {
  std::unique_ptr<ChannelRecord> record;
  try {
    record = std::make_unique<ChannelRecord>();
  } catch (const std::bad_alloc&) {
    raise_error(error::kOutOfMemory);
  }
  record->number = static_cast<std::uint8_t>(channel);
  record->mode = mode;
  record->handle = handle;
  record->full_path = std::move(path);
  const DosResult information = dos.device_information(handle);
  record->character_device =
      !information.failed() && (information.value & device_info::kCharacterDevice) != 0;
  if (record->character_device) {
    if (dos.set_raw_mode(handle).failed()) raise_error(error::kDeviceIoError);
    record->buffer_size = 1;
  } else {
    record->empty_on_first_write = mode == ChannelMode::output;
  }
  return record;
}

void close_channel(Dos& dos, ChannelTable& table, ChannelRecord& record) {
  const std::uint8_t number = record.number;
  const DosHandle handle = record.handle;
  if (record.mode == ChannelMode::output) {
    try {
      flush_channel(dos, table, record);
      if (dos.seek_end(handle).failed()) raise_error(error::kBadRecordNumber);
    } catch (...) {
      // Never left half closed: the record goes, and then the handle.
      if (table.find(number) != nullptr) {
        table.remove(number);
        (void)dos.close(handle);
      }
      throw;
    }
  }
  table.remove(number);
  if (dos.close(handle).failed()) raise_error(access_refusal_error(dos));
}

}  // namespace

void rename_file(Dos& dos, std::string_view old_name, std::string_view new_name) {
  const std::string new_path = path_without_wildcard(dos, new_name);
  const std::string old_path = path_without_wildcard(dos, old_name);
  const DosResult renamed = dos.rename(old_path, new_path);
  if (renamed.failed()) raise_error(rename_error(dos, renamed.error));
}

void open_file(Dos& dos, ChannelTable& table, std::string_view name, ChannelMode mode,
               std::int16_t channel) {
  if (channel < 0 || channel > kMaxChannel) raise_error(error::kBadFileNameOrNumber);
  if (name.empty()) raise_error(error::kBadFileNameOrNumber);
  std::string path = path_without_wildcard(dos, name);
  if (channel == 0) raise_error(error::kBadFileNameOrNumber);
  if (table.find(channel) != nullptr) raise_error(error::kFileAlreadyOpen);
  // Several input channels may share a file; an output channel shares with none.
  table.for_each([&](const ChannelRecord& open) {
    if (open.full_path == path &&
        (mode == ChannelMode::output || open.mode == ChannelMode::output)) {
      raise_error(error::kFileAlreadyOpen);
    }
  });

  const DosHandle handle =
      mode == ChannelMode::input ? open_for_input(dos, path) : open_for_output(dos, path);
  try {
    table.add(make_record(dos, std::move(path), mode, channel, handle));
  } catch (...) {
    // No half-open channel: the handle goes with the failure.
    (void)dos.close(handle);
    throw;
  }
}

void close_files(Dos& dos, ChannelTable& table, std::span<const std::int16_t> channels) {
  if (channels.empty()) {
    while (ChannelRecord* record = table.first()) close_channel(dos, table, *record);
    return;
  }
  for (const std::int16_t channel : channels) {
    if (ChannelRecord* record = table.find(channel)) close_channel(dos, table, *record);
  }
}

}  // namespace routecut
