// Every errno that each host call behind a step can give, through the host's
// error table and the service that meets it, to the run-time error the user
// is shown. The service runs on the simulated machine, which returns what the
// host returns for that errno.
#include "platform/host/host_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "errors/critical_errors.h"
#include "errors/run_time_error.h"
#include "files/files.h"
#include "platform/simulated/simulated_machine.h"
#include "strings/string_store.h"
#include "testing/error_of.h"

namespace routecut {
namespace {

// The steps of a run that ask the host for something, and the host calls
// behind each.
enum class Step : std::uint8_t {
  rename,       // the folders' openat, getdents64, fstatat, readlinkat; renameat2, linkat, renameat
  open_input,   // the same lookup, then openat of the backup
  create,       // openat with O_CREAT of the prefix list
  open_output,  // openat of an existing prefix list for writing
  read,         // read
  write,        // write and fallocate
  seek_end,     // lseek
  close,        // close
};

const char* name_of(Step step) {
  constexpr const char* kNames[] = {"rename", "open_input", "create",   "open_output",
                                    "read",   "write",      "seek_end", "close"};
  return kNames[static_cast<int>(step)];
}

// What the host's DosResult is for the errno, as the simulated machine's fault.
SimulatedFault fault_for(SimulatedCall call, int host_errno, int skip = 0) {
  if (call == SimulatedCall::write && is_disk_full(host_errno)) {
    // A write that meets a full disk is cut short; it does not fail.
    return {.call = call, .skip = skip, .taken = 0};
  }
  const HostErrorCode code = translate_host_error(host_errno);
  SimulatedFault fault{
      .call = call, .skip = skip, .error = code.error, .extended_error = code.extended};
  if (code.critical) fault.critical = CriticalError{*code.critical, true, false};
  return fault;
}

// A fresh machine holding a table, with the program's critical-error handler.
struct Scene {
  Scene() {
    machine.exchange_critical_error_handler(
        [this](const CriticalError& failure) { handle_critical_error(machine, failure); });
    machine.add_file("C:\\ROUTES.TXT", "*> 10.0.0.0/8\r\n");
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  SimulatedMachine machine;
  StringStore store;
  Files files{machine, store};
};

// The run-time error of the step when its host call fails with `host_errno`;
// `delivered` tells whether the call was met.
ErrorNumber error_of_step(Step step, int host_errno, bool& delivered) {
  Scene scene;
  Files& files = scene.files;
  const auto inject = [&](SimulatedCall call, int skip = 0) {
    scene.machine.inject(fault_for(call, host_errno, skip));
  };
  const ErrorNumber error = error_of([&] {
    switch (step) {
      case Step::rename:
        inject(SimulatedCall::rename);
        files.rename_file("ROUTES.TXT", "ROUTES.TX_");
        break;
      case Step::open_input:
        inject(SimulatedCall::open);
        files.open_file("ROUTES.TXT", ChannelMode::input, 1);
        break;
      case Step::create:
        inject(SimulatedCall::create);
        files.open_file("NEW.TXT", ChannelMode::output, 2);
        break;
      case Step::open_output:
        inject(SimulatedCall::open);
        files.open_file("ROUTES.TXT", ChannelMode::output, 2);
        break;
      case Step::read:
        files.open_file("ROUTES.TXT", ChannelMode::input, 1);
        inject(SimulatedCall::read);
        (void)files.read_item(1);
        break;
      case Step::write:
        files.open_file("NEW.TXT", ChannelMode::output, 2);
        files.write_line(2, "10.0.0.0/8");
        // The first write cuts the file; the second takes the line.
        inject(SimulatedCall::write, 1);
        files.close_files({2});
        break;
      case Step::seek_end:
        files.open_file("NEW.TXT", ChannelMode::output, 2);
        inject(SimulatedCall::seek_end);
        files.close_files({2});
        break;
      case Step::close:
        files.open_file("NEW.TXT", ChannelMode::output, 2);
        inject(SimulatedCall::close);
        files.close_files({2});
        break;
    }
  });
  delivered = scene.machine.faults_delivered();
  return error;
}

TEST(HostErrorsTest, EveryErrnoOfEveryStepBecomesItsRunTimeError) {
  struct Row {
    Step step;
    std::vector<int> host_errnos;
    ErrorNumber error;
  };
  const Row rows[] = {
      {Step::rename, {ENOENT}, error::kFileNotFound},
      // A folder of the path missing, or a way out of the drive.
      {Step::rename, {ENOTDIR, ENAMETOOLONG, ELOOP}, error::kPathNotFound},
      // No descriptor left for a folder of the path.
      {Step::rename, {EMFILE, ENFILE}, error::kTooManyFiles},
      // No room for the new entry, as at a creation.
      {Step::rename, {ENOSPC, EDQUOT}, error::kTooManyFiles},
      {Step::rename, {EXDEV}, error::kRenameAcrossDisks},
      {Step::rename,
       {EEXIST, EACCES, EPERM, EBUSY, ENOTEMPTY, EISDIR, EINVAL, EMLINK, ENOMEM, ETXTBSY},
       error::kFileAlreadyExists},
      {Step::rename, {EROFS}, error::kPermissionDenied},
      {Step::rename, {EIO}, error::kDeviceIoError},

      {Step::open_input, {ENOENT, EXDEV}, error::kFileNotFound},
      {Step::open_input, {ENOTDIR, ENAMETOOLONG, ELOOP}, error::kPathNotFound},
      {Step::open_input, {EMFILE, ENFILE}, error::kTooManyFiles},
      {Step::open_input, {EAGAIN}, error::kPermissionDenied},  // a lease of another program
      {Step::open_input,
       {EACCES, EPERM, ENOMEM, EINVAL, EOVERFLOW, EFBIG, EOPNOTSUPP, ENXIO, ENODEV},
       error::kPathFileAccessError},
      {Step::open_input, {EIO}, error::kDeviceIoError},

      {Step::create, {ENOENT}, error::kFileNotFound},
      // No room for the entry; the rest as the old system's creation gives them.
      {Step::create,
       {ENOSPC, EDQUOT, EFBIG, EMFILE, ENFILE, ENOTDIR, ENAMETOOLONG, ELOOP, EXDEV},
       error::kTooManyFiles},
      {Step::create,
       {EACCES, EPERM, EEXIST, EISDIR, ENOMEM, EINVAL, ETXTBSY, EAGAIN, EOPNOTSUPP},
       error::kPathFileAccessError},
      {Step::create, {EROFS}, error::kPermissionDenied},
      {Step::create, {EIO}, error::kDeviceIoError},

      {Step::open_output, {ENOTDIR, ENAMETOOLONG, ELOOP}, error::kPathNotFound},
      {Step::open_output, {EMFILE, ENFILE, EXDEV}, error::kTooManyFiles},
      {Step::open_output, {ETXTBSY, EAGAIN, EROFS}, error::kPermissionDenied},
      {Step::open_output,
       {EACCES, EPERM, EISDIR, ENOMEM, EINVAL, ENOSPC, EDQUOT, EFBIG, ENXIO},
       error::kPathFileAccessError},
      {Step::open_output, {EIO}, error::kDeviceIoError},

      {Step::read, {EAGAIN}, error::kPermissionDenied},  // a region locked by another program
      {Step::read, {EISDIR, EINVAL, EBADF, ENOMEM}, error::kPathFileAccessError},
      {Step::read, {EIO}, error::kDeviceIoError},

      {Step::write, {ENOSPC, EDQUOT, EFBIG}, error::kDiskFull},
      {Step::write, {EAGAIN}, error::kPermissionDenied},
      {Step::write, {EPERM, EINVAL, EBADF, ENOMEM}, error::kPathFileAccessError},
      {Step::write, {EIO}, error::kDeviceIoError},

      {Step::seek_end, {EINVAL, EOVERFLOW, ESPIPE, ENXIO}, error::kBadRecordNumber},

      // A file system that writes at close (NFS) may refuse then.
      {Step::close, {ENOSPC, EDQUOT, EBADF}, error::kPathFileAccessError},
      {Step::close, {EIO}, error::kDeviceIoError},
  };
  for (const Row& row : rows) {
    for (const int host_errno : row.host_errnos) {
      bool delivered = false;
      EXPECT_EQ(error_of_step(row.step, host_errno, delivered), row.error)
          << name_of(row.step) << ", " << ::strerrorname_np(host_errno);
      EXPECT_TRUE(delivered) << name_of(row.step) << ", " << ::strerrorname_np(host_errno);
    }
  }
}

}  // namespace
}  // namespace routecut
