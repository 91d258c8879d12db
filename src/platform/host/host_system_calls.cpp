#include "platform/host/host_system_calls.h"

#include <stdlib.h>
#include <sys/ioctl.h>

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
    .popen = ::popen,
    .pclose = ::pclose,
    .fwrite = std::fwrite,
    .fflush = std::fflush,
    .sigaction = ::sigaction,
    .pthread_sigmask = ::pthread_sigmask,
    .sigtimedwait = ::sigtimedwait,
};

constinit HostSystemCalls g_host_system_calls = kRealHostSystemCalls;

}  // namespace routecut
