/*
 * Builds the constant table of real system functions and starts the table in use as a copy of it.
 * Callers go through host_calls(), which reads the table in use, so replacing an entry there
 * redirects later calls while the constant keeps the originals to put back.
 */
#include "platform/host/host_system_calls.h"

#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>

namespace routecut {

constexpr HostSystemCalls kRealHostSystemCalls = {
    .open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    .openat = [](int folder, const char* name, int flags,
                 mode_t mode) { return ::openat(folder, name, flags, mode); },
    .close = ::close,
    .read = ::read,
    .pread = ::pread,
    .write = ::write,
    .lseek = ::lseek,
    .fstat = ::fstat,
    .stat = ::stat,
    .fstatat = ::fstatat,
    .fcntl = [](int fd, int command, int argument) { return ::fcntl(fd, command, argument); },
    .fallocate = ::fallocate,
    .ftruncate = ::ftruncate,
    .getrlimit =
        [](int resource, struct rlimit* limit) {
          // The C library may declare the resource as an enumeration in C++, to which an int does
          // not convert by itself.
          return ::getrlimit(static_cast<__rlimit_resource_t>(resource), limit);
        },
    .readlinkat = ::readlinkat,
    .getdents64 = ::getdents64,
    .renameat = ::renameat,
    .renameat2 = ::renameat2,
    .linkat = ::linkat,
    .unlinkat = ::unlinkat,
    .statvfs = ::statvfs,
    .realpath = ::realpath,
    .isatty = ::isatty,
    .poll = ::poll,
    .ioctl = [](int fd, unsigned long request,
                void* argument) { return ::ioctl(fd, request, argument); },
    .tcgetattr = ::tcgetattr,
    .tcsetattr = ::tcsetattr,
    .pipe2 = ::pipe2,
    .posix_spawn = ::posix_spawn,
    .pidfd_open =
        [](pid_t pid, unsigned flags) {
          // syscall returns a long, here a descriptor or -1 with errno set, so narrowing it to int
          // loses nothing.
          return static_cast<int>(::syscall(SYS_pidfd_open, pid, flags));
        },
    .waitpid = ::waitpid,
    .sigaction = ::sigaction,
};

// Initialized at compile time, so constructors of other static objects can already call through
// it.
constinit HostSystemCalls g_host_system_calls = kRealHostSystemCalls;

}  // namespace routecut
