// Every call that the POSIX host makes of the system, through one table.
//
// The table holds the system's own calls unless a test puts others in their
// place (the faulty calls of the tests' helpers), so that any of them can be made
// to fail as the system may fail it, without root and on any file system.
// Calls that take a variable argument list take theirs fixed here.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace routecut {

struct HostSystemCalls {
  // Files and folders.
  int (*open)(const char* path, int flags, mode_t mode);
  int (*openat)(int folder, const char* name, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buffer, std::size_t count);
  ssize_t (*pread)(int fd, void* buffer, std::size_t count, off_t offset);
  ssize_t (*write)(int fd, const void* bytes, std::size_t count);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*fstat)(int fd, struct stat* status);
  int (*stat)(const char* path, struct stat* status);
  int (*fstatat)(int folder, const char* name, struct stat* status, int flags);
  // F_GETFL, F_SETFL and F_DUPFD_CLOEXEC, whose argument is an int.
  int (*fcntl)(int fd, int command, int argument);
  int (*fallocate)(int fd, int mode, off_t offset, off_t length);
  int (*ftruncate)(int fd, off_t length);
  int (*getrlimit)(int resource, struct rlimit* limit);
  ssize_t (*readlinkat)(int folder, const char* name, char* target, std::size_t size);
  ssize_t (*getdents64)(int fd, void* block, std::size_t size);
  int (*renameat)(int from_folder, const char* from, int to_folder, const char* to);
  int (*renameat2)(int from_folder, const char* from, int to_folder, const char* to,
                   unsigned flags);
  int (*linkat)(int from_folder, const char* from, int to_folder, const char* to, int flags);
  int (*unlinkat)(int folder, const char* name, int flags);
  int (*statvfs)(const char* path, struct statvfs* status);
  char* (*realpath)(const char* path, char* resolved);
  // Terminals and other devices.
  int (*isatty)(int fd);
  int (*poll)(pollfd* watched, nfds_t count, int wait_milliseconds);
  // Requests whose argument is a pointer (TIOCGWINSZ).
  int (*ioctl)(int fd, unsigned long request, void* argument);
  int (*tcgetattr)(int fd, termios* mode);
  int (*tcsetattr)(int fd, int when, const termios* mode);
  int (*pipe2)(int ends[2], int flags);
  // A printer that is a command: started by the shell, its end watched through a
  // descriptor of its process (pidfd_open), and reaped.
  int (*posix_spawn)(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                     const posix_spawnattr_t* attributes, char* const arguments[],
                     char* const environment[]);
  int (*pidfd_open)(pid_t pid, unsigned flags);
  pid_t (*waitpid)(pid_t pid, int* status, int options);
  // Signals.
  int (*sigaction)(int signal, const struct sigaction* action, struct sigaction* previous);
};

// The system's own calls.
extern const HostSystemCalls kRealHostSystemCalls;

// The table in use; a test may change it while no other thread runs.
extern HostSystemCalls g_host_system_calls;

inline const HostSystemCalls& host_calls() {
  return g_host_system_calls;
}

}  // namespace routecut
