/*
 * Edits the reply line in a fixed buffer. Typed bytes collect in pending_ until a full batch,
 * put_pending or a command moves them into line_ through put. Commands then move cursor_ or alter
 * the line, and put and erase both report to mark_changed before they touch it. take_change and
 * take_bells hand over what has gathered since the last call and reset it.
 */
#include "console/reply_line.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace routecut {
namespace {

bool in_word(std::uint8_t byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= 'a' && byte <= 'z');
}

}  // namespace

void ReplyLine::add_pending(std::uint8_t byte) {
  if (pending_length_ == kMaxPendingBytes) put_pending();
  pending_[pending_length_++] = byte;
}

// The batch is emptied even when put refuses it, so add_pending has room again afterwards.
void ReplyLine::put_pending() {
  if (pending_length_ == 0) return;
  put({pending_, pending_length_});
  pending_length_ = 0;
}

void ReplyLine::put(std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  // With length 4, cursor 2 and 4 bytes, insert mode gives 8, overwrite mode max(4, 6) = 6.
  const std::size_t new_length = insert_mode_ ? length_ + n : std::max(length_, cursor_ + n);
  if (new_length > kMaxReplyLength) {
    ++bells_;
    return;
  }
  // Must come before length_ is altered, since the first change saves the old length.
  mark_changed(cursor_);
  if (insert_mode_) std::memmove(line_ + cursor_ + n, line_ + cursor_, length_ - cursor_);
  std::memcpy(line_ + cursor_, bytes.data(), n);
  length_ = new_length;
  cursor_ += n;
}

// Needs position + count <= length_, or the unsigned lengths wrap round. The cursor stays, so
// callers place it themselves.
void ReplyLine::erase(std::size_t position, std::size_t count) {
  mark_changed(position);
  std::memmove(line_ + position, line_ + position + count, length_ - position - count);
  length_ -= count;
}

void ReplyLine::mark_changed(std::size_t position) {
  if (!change_.changed) {
    change_ = {true, position, 0};
    length_before_change_ = length_;
  } else {
    change_.from = std::min(change_.from, position);
  }
}

void ReplyLine::apply(EditCommand command) {
  // Typed bytes go in first, at the cursor and in the mode they were typed under; the command may
  // change both.
  put_pending();
  if (switches_insert_off(command)) insert_mode_ = false;
  switch (command) {
    case EditCommand::left:
      if (cursor_ > 0) --cursor_;
      break;
    case EditCommand::right:
      if (cursor_ < length_) {
        ++cursor_;
      } else {
        constexpr std::uint8_t kBlank[] = {' '};
        put(kBlank);
      }
      break;
    // Passes back over the bytes between words, then over the word itself, to stop on its first
    // byte.
    case EditCommand::word_left:
      while (cursor_ > 0 && !in_word(line_[cursor_ - 1])) --cursor_;
      while (cursor_ > 0 && in_word(line_[cursor_ - 1])) --cursor_;
      break;
    case EditCommand::word_right:
      while (cursor_ < length_ && in_word(line_[cursor_])) ++cursor_;
      while (cursor_ < length_ && !in_word(line_[cursor_])) ++cursor_;
      break;
    case EditCommand::home:
      cursor_ = 0;
      break;
    case EditCommand::end:
      cursor_ = length_;
      break;
    case EditCommand::delete_to_end:
      if (cursor_ < length_) erase(cursor_, length_ - cursor_);
      break;
    case EditCommand::delete_line:
      if (length_ > 0) erase(0, length_);
      cursor_ = 0;
      break;
    case EditCommand::delete_left:
      if (cursor_ > 0) {
        --cursor_;
        erase(cursor_, 1);
      } else if (length_ > 0) {
        erase(0, 1);
      }
      break;
    case EditCommand::delete_at_cursor:
      if (cursor_ < length_) erase(cursor_, 1);
      break;
    case EditCommand::tab: {
      constexpr std::uint8_t kBlanks[] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
      // From cursor 3 this is 5 blanks, from 8 it is 8. From 248 on they would end at 256, so put
      // refuses them with the bell.
      put({kBlanks, 8 - cursor_ % 8});
      break;
    }
    case EditCommand::insert_switch:
      insert_mode_ = !insert_mode_;
      break;
    case EditCommand::bell:
      ++bells_;
      break;
    case EditCommand::enter:
    case EditCommand::skip:
    case EditCommand::break_editing:
    case EditCommand::key_line_switch:
    case EditCommand::no_effect:
      break;
  }
}

ReplyLine::Change ReplyLine::take_change() {
  Change change = change_;
  // The loss is net: 6 bytes deleted and 3 typed give 3, and a line that grew gives 0.
  if (change.changed && length_before_change_ > length_) {
    change.lost = length_before_change_ - length_;
  }
  change_ = {};
  return change;
}

int ReplyLine::take_bells() {
  return std::exchange(bells_, 0);
}

}  // namespace routecut
