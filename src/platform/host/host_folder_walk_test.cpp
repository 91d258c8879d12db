// Walks from a root folder kept open, side by side with walks that open the
// root afresh, and links followed on a copy of a walk beside those followed
// on a fresh walk of the same path, over random trees of folders, files and
// links.
#include "platform/host/host_folder_walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host/host_errors.h"
#include "platform/host/host_file_descriptor.h"
#include "platform/host/host_paths.h"
#include "testing/host/temporary_folder.h"

namespace routecut {
namespace {

// The device and inode of a host folder open as `fd`, to tell whether two
// walks stand in the same one.
std::pair<dev_t, ino_t> identity(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return {0, 0};
  return {status.st_dev, status.st_ino};
}

// The type bits of `name` in the folder open as `folder`, 0 when it is not there.
mode_t type_of(int folder, const std::string& name) {
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  return status.st_mode & S_IFMT;
}

// Whether a random draw falls on one in `odds`.
bool one_in(std::mt19937& random, std::size_t odds) {
  return std::uniform_int_distribution<std::size_t>(0, odds - 1)(random) == 0;
}

template <typename T>
const T& pick(std::mt19937& random, const std::vector<T>& from) {
  return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
}

// A random drive in "root" below `folder`, with "out" beside it: each entry
// of the menu is made or left out, so links meet what they point at, or
// nothing, or a way out.
void make_random_tree(std::mt19937& random, const HostTemporaryFolder& folder) {
  folder.make_folder("root");
  folder.make_folder("out/net");
  folder.write_file("out/A.TXT", "outside");
  const std::string root = folder.at("root");
  const std::vector<std::string> folders = {"net", "Net", "NET", "net/sub", "net/Sub", "data"};
  const std::vector<std::string> files = {"A.TXT",         "a.txt",      "net/A.TXT", "net/b.TXT",
                                          "net/sub/A.TXT", "data/a.txt", "B.txt"};
  struct Link {
    std::string name;
    std::string target;
  };
  const std::vector<Link> links = {
      {"L1", "net"},
      {"l2", "NET/sub"},
      {"L3", "A.TXT"},
      {"net/L4", "../data"},
      {"net/L5", "../../out"},
      {"L6", root + "/net"},
      {"L7", folder.at("out")},
      {"L8", "L1/sub"},
      {"L9", "L10"},
      {"L10", "L9"},
      {"net/L11", ".."},
      {"L12", "none"},
      {"L13", "net/b.TXT"},
      {"L14", "/"},
      {"L15", root + "/./L1/../data/"},
  };
  for (const std::string& name : folders) {
    if (!one_in(random, 3)) std::filesystem::create_directories(folder.at("root/" + name));
  }
  for (const std::string& name : files) {
    if (!one_in(random, 3) && std::filesystem::is_directory(
                                  std::filesystem::path(folder.at("root/" + name)).parent_path())) {
      folder.write_file("root/" + name, name);
    }
  }
  for (const Link& link : links) {
    std::error_code ignored;
    if (!one_in(random, 4)) {
      std::filesystem::create_symlink(link.target, folder.at("root/" + link.name), ignored);
    }
  }
}

std::string random_path(std::mt19937& random) {
  const std::vector<std::string> components = {
      "NET", "net", "SUB", "sub", "DATA", "A.TXT", "a.txt", "B.TXT", "L1",
      "L2",  "L3",  "L4",  "L5",  "L6",   "L7",    "L8",    "L9",    "L11",
      "L12", "L13", "L14", "L15", "..",   "NONE",  "",
  };
  std::string path = "C:";
  const std::vector<std::string> separators = {"\\", "/"};
  const std::size_t count = 1 + std::uniform_int_distribution<std::size_t>(0, 3)(random);
  for (std::size_t i = 0; i < count; ++i) {
    path += pick(random, separators) + pick(random, components);
  }
  return path;
}

TEST(HostFolderWalkTest, AKeptRootAndACopiedWalkGoWhereFreshWalksGo) {
  std::mt19937 random(1812);
  for (int round = 0; round < 40; ++round) {
    const HostTemporaryFolder folder;
    make_random_tree(random, folder);
    const std::string root = folder.at("root");
    HostRootFolder kept(root);
    for (int look = 0; look < 40; ++look) {
      const std::string path = random_path(random);
      const HostPath fresh = resolve_host_path(root, path);
      const HostPath held = resolve_host_path(kept, path);
      ASSERT_EQ(held.error, fresh.error) << path;
      // Only named, the last component leads to the same folder and name.
      const HostPath named = resolve_host_path(kept, path, HostLastComponent::named);
      EXPECT_EQ(named.error, fresh.error) << path;
      EXPECT_FALSE(named.entry.has_value()) << path;
      if (fresh.error != 0) continue;
      EXPECT_EQ(named.name, fresh.name) << path;
      EXPECT_EQ(identity(named.walk.folder()), identity(fresh.walk.folder())) << path;
      EXPECT_EQ(held.name, fresh.name) << path;
      EXPECT_EQ(held.entry, fresh.entry) << path;
      EXPECT_EQ(identity(held.walk.folder()), identity(fresh.walk.folder())) << path;

      // The links of the last component, followed on a copy and on a walk of
      // their own; the walk copied stays where it stood.
      const std::string start = fresh.entry.value_or(fresh.name);
      HostPath again = resolve_host_path(root, path);
      std::string followed_fresh = start;
      mode_t type_fresh = 0;
      const int error_fresh = again.walk.follow(followed_fresh, type_fresh);
      HostFolderWalk copy = held.walk.copy();
      ASSERT_EQ(copy.error(), 0) << path;
      std::string followed = start;
      mode_t type = 0;
      EXPECT_EQ(copy.follow(followed, type), error_fresh) << path;
      EXPECT_EQ(identity(held.walk.folder()), identity(fresh.walk.folder())) << path;
      if (error_fresh != 0) continue;
      EXPECT_EQ(followed, followed_fresh) << path;
      EXPECT_EQ(type, type_fresh) << path;
      EXPECT_EQ(identity(copy.folder()), identity(again.walk.folder())) << path;
      EXPECT_EQ(type, type_of(copy.folder(), followed)) << path;
    }
  }
}

// Where a path leads as the program opens a file: the bytes of the file its
// last component's links end at, or the system's error code for the way there.
struct Outcome {
  std::uint16_t error = dos_error::kNone;
  std::string bytes;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << "error " << outcome.error << " \"" << outcome.bytes << '"';
}

Outcome outcome_of(HostRootFolder& root, const std::string& path) {
  HostPath found = resolve_host_path(root, path);
  if (found.error != 0) return {translate_host_error(found.error).error, ""};
  std::string name = found.entry.value_or(found.name);
  mode_t type = 0;
  if (const int error = found.walk.follow(name, type); error != 0) {
    return {translate_host_error(error).error, ""};
  }
  if (type != S_IFREG) return {dos_error::kFileNotFound, ""};
  const HostFd file(::openat(found.walk.folder(), name.c_str(), O_RDONLY | O_CLOEXEC));
  std::string bytes(64, '\0');
  const ssize_t length = ::read(file.get(), bytes.data(), bytes.size());
  bytes.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
  return {dos_error::kNone, bytes};
}

// Links at the edges of the drive, each with where it must lead. The drive is
// "drive" in a scratch folder that also holds "drive2" beside it, whose name
// begins with the drive's.
TEST(HostFolderWalkTest, LinksAtTheEdgesOfTheDrive) {
  struct Case {
    const char* what;
    std::string path;
    Outcome expected;
  };
  const Outcome inside{dos_error::kNone, "inside"};
  const Outcome refused{dos_error::kPathNotFound, ""};
  const Case cases[] = {
      {"a chain of as many links as the host follows", "C:\\CHAIN1", inside},
      {"one link more", "C:\\LONG0", refused},
      {"dot-dot at the root", "C:\\UP\\A.TXT", refused},
      {"dot-dot at the root, back into the drive", "C:\\UPBACK", refused},
      {"absolute into a sibling named like the drive", "C:\\SIBLING\\A.TXT", refused},
      {"absolute to a file of that sibling", "C:\\SIBFILE", refused},
      {"absolute, met in a subfolder, from the drive's root",
       "C:\\NET\\ABS\\A.TXT",
       {dos_error::kNone, "data"}},
      {"the drive's root itself, met in a subfolder", "C:\\NET\\TOP\\A.TXT", inside},
      {"a link to itself as the file", "C:\\SELF", refused},
      {"a link to itself as a folder", "C:\\SELF\\A.TXT", refused},
  };
  const HostTemporaryFolder scratch;
  const std::filesystem::path real = std::filesystem::canonical(scratch.path());
  const std::string drive = (real / "drive").string();
  scratch.make_folder("drive/net/data");
  scratch.make_folder("drive/data");
  scratch.make_folder("drive2");
  scratch.make_folder("drive/2");
  scratch.write_file("A.TXT", "above");
  scratch.write_file("drive/A.TXT", "inside");
  scratch.write_file("drive/data/A.TXT", "data");
  scratch.write_file("drive/net/data/A.TXT", "beside the walk");
  scratch.write_file("drive2/A.TXT", "sibling");
  // Where the sibling's links would lead with the drive's name cut off their front.
  scratch.write_file("drive/2/A.TXT", "the sibling's name cut short");
  const auto link = [&](const std::string& name, const std::string& target) {
    std::filesystem::create_symlink(target, real / "drive" / name);
  };
  // CHAIN1 -> CHAIN2 -> ... -> CHAIN40 -> A.TXT: forty links.
  for (int i = 1; i <= 40; ++i) {
    link("CHAIN" + std::to_string(i), i == 40 ? "A.TXT" : "CHAIN" + std::to_string(i + 1));
  }
  link("LONG0", "CHAIN1");
  link("UP", "..");
  link("UPBACK", "../drive/A.TXT");
  link("SIBLING", drive + "2");
  link("SIBFILE", drive + "2/A.TXT");
  link("net/ABS", drive + "/data");
  link("net/TOP", drive);
  link("SELF", "SELF");
  HostRootFolder root(drive);
  for (const Case& c : cases) {
    EXPECT_EQ(outcome_of(root, c.path), c.expected) << c.what << ": " << c.path;
  }
}

}  // namespace
}  // namespace routecut
