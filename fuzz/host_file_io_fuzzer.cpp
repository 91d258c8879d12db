// The host's file handles, whose reads go through a read-ahead block and
// whose writes are gathered, beside a descriptor used by the plain system
// calls, each made at once: the input gives the file to start from, how it is
// opened, and a list of reads, writes, seeks to the end, cuts, write-outs and
// (for a file open for reading) bytes added to the file from outside. Every
// call must have the outcome the plain one has, and wherever the handle lets
// the file be seen (after anything but a write, and at the close) it must
// hold the same bytes, with no room left reserved past its end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "finding.h"
#include "fuzz_input.h"
#include "platform/host/host_file_descriptor.h"
#include "platform/host/host_handle.h"
#include "platform/host/host_io.h"
#include "testing/host/temporary_folder.h"

namespace {

using routecut::fuzzing::finding;
using routecut::fuzzing::FuzzInput;

// The bits of the first byte of the input.
constexpr std::uint8_t kReadOnly = 0x01;

enum class Operation : std::uint8_t { write, read, seek_end, cut, write_out, append };
constexpr std::uint8_t kOperations = 6;
constexpr std::size_t kBlockSize = 4096;
constexpr std::size_t kBlocksAboveFileSize = 1;  // a file system's own rounding

// A size near the places where the host's blocks begin and end more often
// than elsewhere: the class comes from two bits of `choice`.
std::size_t size_of(FuzzInput& input, std::uint8_t choice) {
  const std::size_t value = input.number();
  switch (choice & 0x3U) {
    case 0:
      return value % 600;
    case 1:
      return value % 9000;
    case 2:
      return value;
    default:
      return routecut::kGatheredWriteBytes - 64 + value % 128;
  }
}

// Bytes that differ from write to write and from place to place.
std::vector<std::uint8_t> pattern(std::size_t count, std::size_t seed) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<std::uint8_t>(seed * 131 + i * 7 + (i >> 9U));
  }
  return bytes;
}

std::string contents(const std::string& path) {
  const routecut::HostFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::string bytes;
  char block[kBlockSize];
  for (ssize_t got = 0; (got = ::read(fd.get(), block, sizeof block)) > 0;) {
    bytes.append(block, static_cast<std::size_t>(got));
  }
  return bytes;
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const routecut::HostFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (routecut::write_fully(fd.get(), bytes).error != 0) finding("the fixture cannot be written");
}

void append(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const routecut::HostFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  if (routecut::write_fully(fd.get(), bytes).error != 0) finding("the bytes cannot be added");
}

// Both files hold the same bytes, and the handle's has no room reserved
// past its end.
void expect_alike(const std::string& handled, const std::string& plain, const char* what) {
  if (contents(handled) != contents(plain)) finding(what);
  struct stat status {};
  if (::stat(handled.c_str(), &status) != 0) finding("the file is gone");
  const auto size_in_blocks =
      (static_cast<std::size_t>(status.st_size) + kBlockSize - 1) / kBlockSize;
  if (static_cast<std::size_t>(status.st_blocks) * 512 >
      (size_in_blocks + kBlocksAboveFileSize) * kBlockSize) {
    finding("room left reserved past the end");
  }
}

void expect_same(const routecut::HostIo& handle, const routecut::HostIo& plain, const char* what) {
  if (handle.count != plain.count || handle.error != plain.error) finding(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const routecut::HostTemporaryFolder folder;
  const std::string handled = folder.at("HANDLED");
  const std::string plain_path = folder.at("PLAIN");
  FuzzInput input(data, size);
  const std::uint8_t flags = input.byte();
  const std::vector<std::uint8_t> first = pattern(input.number() * 2, 1);
  write_file(handled, first);
  write_file(plain_path, first);
  const int access = (flags & kReadOnly) != 0 ? O_RDONLY : O_RDWR;

  std::optional<routecut::HostHandle> handle =
      routecut::HostHandle::file(routecut::HostFd(::open(handled.c_str(), access | O_CLOEXEC)));
  routecut::HostFd plain(::open(plain_path.c_str(), access | O_CLOEXEC));
  for (std::size_t step = 0; input.more(); ++step) {
    const std::uint8_t choice = input.byte();
    const auto operation = static_cast<Operation>(choice % kOperations);
    const std::size_t count = size_of(input, static_cast<std::uint8_t>(choice / kOperations));
    switch (operation) {
      case Operation::write: {
        const std::vector<std::uint8_t> bytes = pattern(count, step);
        expect_same(handle->write(bytes), routecut::write_fully(plain.get(), bytes),
                    "a write differs");
        continue;  // its bytes may still be gathered
      }
      case Operation::read: {
        std::vector<std::uint8_t> got(count);
        std::vector<std::uint8_t> expected(count);
        const routecut::HostIo read = handle->read(got);
        expect_same(read, routecut::read_once(plain.get(), expected), "a read differs");
        if (!std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(read.count),
                        expected.begin())) {
          finding("a read gives other bytes");
        }
        break;
      }
      case Operation::seek_end: {
        const off_t end = ::lseek(plain.get(), 0, SEEK_END);
        expect_same(handle->seek_end(), {static_cast<std::size_t>(end), 0}, "a seek differs");
        break;
      }
      case Operation::cut: {
        // Only a file open for writing is ever cut.
        if ((flags & kReadOnly) != 0) continue;
        const off_t at = ::lseek(plain.get(), 0, SEEK_CUR);
        expect_same(handle->cut(), {0, ::ftruncate(plain.get(), at) == 0 ? 0 : errno},
                    "a cut differs");
        break;
      }
      case Operation::write_out:
        if (handle->write_out() != 0) finding("a write-out failed");
        break;
      case Operation::append:
        // Someone else adds to a file the handle only reads; written to,
        // the handle's own bytes would race with these.
        if ((flags & kReadOnly) == 0) continue;
        append(handled, pattern(count, step + 1000));
        append(plain_path, pattern(count, step + 1000));
        break;
    }
    expect_alike(handled, plain_path, "the files differ");
  }
  const int handle_closed = handle->close();
  handle.reset();
  if (handle_closed != plain.close()) finding("a close differs");
  expect_alike(handled, plain_path, "the files differ at the close");
  return 0;
}
