// The file services as the driver and the stop sequence use them.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "files/channel_table.h"
#include "platform/dos.h"
#include "strings/string_store.h"
#include "strings/string_value.h"

namespace routecut {

class Files {
 public:
  Files(Dos& dos, StringStore& store) : dos_(dos), store_(store) {}

  void rename_file(StringOperand old_name, StringOperand new_name);
  void open_file(StringOperand name, ChannelMode mode, std::int16_t channel);
  // An empty list closes every open channel.
  void close_files(std::initializer_list<std::int16_t> channels);
  // -1 true, 0 false.
  std::int16_t end_of_file(std::int16_t channel);
  StringValue read_item(std::int16_t channel);
  void write_line(std::int16_t channel, StringOperand text);

  ChannelTable& channels() { return channels_; }

 private:
  Dos& dos_;
  StringStore& store_;
  ChannelTable channels_;
};

}  // namespace routecut
