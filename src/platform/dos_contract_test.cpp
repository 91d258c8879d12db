/*
 * Converts between text and bytes for the contract tests and checks refused calls; a mismatch is
 * recorded without ending the test.
 */
#include "platform/dos_contract_test.h"

namespace routecut {

// Nothing is copied: the span is valid only as long as the text's storage.
std::span<const std::uint8_t> text_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string read_text(Dos& dos, DosHandle handle, std::size_t size) {
  std::vector<std::uint8_t> buffer(size);
  const DosResult read = dos.read(handle, buffer);
  EXPECT_FALSE(read.failed()) << "error " << read.error;
  if (read.failed()) return {};
  return {reinterpret_cast<const char*>(buffer.data()), read.value};
}

std::string read_text_to_end(Dos& dos, DosHandle handle, std::size_t block) {
  std::string text;
  for (;;) {
    const std::string part = read_text(dos, handle, block);
    // A failed read also gives an empty part, so an error ends the loop too.
    if (part.empty()) return text;
    text += part;
  }
}

void expect_refusals(Dos& dos, const std::vector<DosRefusal>& refusals) {
  for (const DosRefusal& refusal : refusals) {
    EXPECT_EQ(refusal.call().error, refusal.error) << refusal.what;
    // Asked before the next call, whose failure would replace the code.
    EXPECT_EQ(dos.extended_error(), refusal.error) << refusal.what;
  }
}

}  // namespace routecut
