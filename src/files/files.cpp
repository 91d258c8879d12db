/*
 * Each member passes its arguments, with the held state that service needs, to a free function of
 * the same name. String operands are read as views during the call and consumed after it returns.
 */
#include "files/files.h"

#include <span>

#include "files/file_services.h"
#include "files/line_writing.h"
#include "files/table_reading.h"

namespace routecut {

void Files::rename_file(StringOperand old_name, StringOperand new_name) {
  // The qualifier is needed: inside the class the plain name finds the member first, which hides
  // the free function.
  routecut::rename_file(dos_, old_name.view(), new_name.view());
  old_name.consume();
  new_name.consume();
}

void Files::open_file(StringOperand name, ChannelMode mode, std::int16_t channel) {
  routecut::open_file(dos_, channels_, name.view(), mode, channel);
  name.consume();
}

void Files::close_files(std::initializer_list<std::int16_t> channels) {
  routecut::close_files(dos_, channels_, std::span(channels.begin(), channels.size()));
}

std::int16_t Files::end_of_file(std::int16_t channel) {
  return routecut::end_of_file(dos_, channels_, channel);
}

StringValue Files::read_item(std::int16_t channel) {
  return routecut::read_item(dos_, store_, channels_, channel);
}

void Files::write_line(std::int16_t channel, StringOperand text) {
  routecut::write_line(dos_, channels_, channel, text.view());
  text.consume();
}

}  // namespace routecut
