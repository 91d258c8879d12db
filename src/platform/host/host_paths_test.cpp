/*
 * Checks path resolution against real temporary folders: which host entry is found and how it is
 * spelled, the upper-case name kept for creating a file, the folder the walk ends in, and the
 * errno when a path cannot be followed. Whole paths go through resolve_host_path from a root
 * folder; the tests of case variants and of letter folding instead hand find_host_entry a
 * descriptor opened for reading, so they exercise the scan of listed entries and not the direct
 * lookup for O_PATH folders.
 */
#include "platform/host/host_paths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/host_file_descriptor.h"
#include "testing/host/temporary_folder.h"

namespace routecut {
namespace {

// Whether the walk of `path` stands in the host folder `folder`.
bool stands_in(const HostPath& path, const std::string& folder) {
  struct stat walked {};
  struct stat expected {};
  // The walk exposes a descriptor and no path, so the two folders are compared by device and
  // inode, which together identify one file. A failed stat on either side counts as not standing
  // there.
  return ::fstat(path.walk.folder(), &walked) == 0 && ::stat(folder.c_str(), &expected) == 0 &&
         walked.st_dev == expected.st_dev && walked.st_ino == expected.st_ino;
}

TEST(HostPathsTest, FindsEveryComponentWhateverTheCaseOnEitherSide) {
  const HostTemporaryFolder root;
  root.make_folder("net/Sub");
  root.write_file("net/Sub/Bgp.lst", "x");
  // The explicit length of 24 keeps the embedded NUL: 18 bytes of path, the NUL and 5 bytes of
  // "\MORE". Without it the string would be built only up to the NUL and the cut would go
  // untested.
  const std::string paths[] = {
      "C:\\NET\\SUB\\BGP.LST", "c:/net/sub/bgp.lst", "C:\\NET/SUB\\BGP.LST",
      std::string("C:\\NET\\SUB\\BGP.LST\0\\MORE", 24),  // the name ends at its NUL
  };
  for (const std::string& path : paths) {
    const HostPath found = resolve_host_path(root.path(), path);
    EXPECT_EQ(found.error, 0) << path;
    EXPECT_TRUE(stands_in(found, root.at("net/Sub"))) << path;
    // The entry keeps the host's spelling, since that is what opens the file, while the name is
    // folded to upper case.
    EXPECT_EQ(found.entry, "Bgp.lst") << path;
    EXPECT_EQ(found.name, "BGP.LST") << path;
  }
}

TEST(HostPathsTest, AMissingLastComponentIsTheUpperCaseNameToCreate) {
  const HostTemporaryFolder root;
  root.make_folder("net");
  // The folder exists and only the file is missing, which is no error: the caller gets the folder
  // and a name to create in it.
  const HostPath found = resolve_host_path(root.path(), "C:\\NET\\new.txt");
  EXPECT_EQ(found.error, 0);
  EXPECT_FALSE(found.entry.has_value());
  EXPECT_TRUE(stands_in(found, root.at("net")));
  EXPECT_EQ(found.name, "NEW.TXT");
}

TEST(HostPathsTest, PathsThatLeadNowhereAreNotFound) {
  const HostTemporaryFolder folder;
  folder.make_folder("root/net");
  folder.write_file("root/net/A.TXT", "a");
  folder.make_folder("out");
  // This file really exists beside the root, so a walk that climbed through ".." would find it and
  // the last case would fail.
  folder.write_file("out/FILE.TXT", "outside the drive");
  const char* const paths[] = {
      "D:\\NET\\A.TXT",         // another drive
      "C:NET\\A.TXT",           // not from the root
      "C:\\NONE\\A.TXT",        // a folder that does not exist
      "C:\\NET\\A.TXT\\B.TXT",  // a file taken for a folder
      "C:\\",                   // no name at all
      "C:\\NET\\",              // a closing separator
      "C:\\NET\\\\A.TXT",       // an empty component
      "C:\\NET\\.\\A.TXT",      // "." is no entry
      "C:\\..\\OUT\\FILE.TXT",  // nor is ".."
  };
  for (const char* path : paths) {
    // The path "C:\NET\" enters NET and is then left with an empty component, which gives the same
    // ENOTDIR as the doubled separator.
    EXPECT_EQ(resolve_host_path(folder.at("root"), path).error, ENOTDIR) << path;
  }
}

TEST(HostPathsTest, AmongCaseVariantsTheUpperCaseNameWinsElseTheFirstInByteOrder) {
  struct Case {
    std::vector<std::string> host_names;
    std::string chosen;
  };
  // Upper-case letters sort before lower-case ones in byte order, so in the second case
  // "Routes.txt" comes before "rOUTES.TXT", which comes before "routes.txt". The files are created
  // in another order, so taking the first one made would fail.
  const Case cases[] = {
      {{"routes.txt", "Routes.txt", "ROUTES.TXT"}, "ROUTES.TXT"},
      {{"routes.txt", "rOUTES.TXT", "Routes.txt"}, "Routes.txt"},
      {{"routes.txt"}, "routes.txt"},
  };
  for (const Case& c : cases) {
    const HostTemporaryFolder folder;
    // It differs from the wanted name in its last byte only and sorts before "Routes.txt", so a
    // comparison that missed that byte would choose it in the second case.
    folder.write_file("ROUTES.TX_", "not a variant");
    for (const std::string& name : c.host_names) {
      folder.write_file(name, name);
    }
    const HostFd listed(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const HostEntry entry = find_host_entry(listed.get(), "routes.txt");
    EXPECT_EQ(entry.error, 0);
    EXPECT_EQ(entry.name, c.chosen);
  }
}

// Letters fold, and nothing else does: the bytes just before and after each
// end of the letter range ("@" "[" "`" "{") are their own.
TEST(HostPathsTest, OnlyTheLettersAToZFoldAndBothEndsOfTheRangeDo) {
  struct Case {
    const char* host_name;
    const char* looked_up;
    bool found;
  };
  // "@" and "`" lie 32 apart, as do "[" and "{", the same distance as between "A" and "a". Folding
  // by that distance without a check of the range would wrongly match them.
  const Case cases[] = {
      {"a", "A", true},  {"A", "a", true},  {"z", "Z", true},  {"Z", "z", true},
      {"@", "`", false}, {"`", "@", false}, {"[", "{", false}, {"{", "[", false},
      {"@", "@", true},  {"`", "`", true},  {"[", "[", true},  {"{", "{", true},
  };
  for (const Case& c : cases) {
    const HostTemporaryFolder folder;
    folder.write_file(c.host_name, "x");
    const HostFd listed(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const HostEntry entry = find_host_entry(listed.get(), c.looked_up);
    EXPECT_EQ(entry.error, 0);
    EXPECT_EQ(entry.name == c.host_name, c.found) << c.host_name << " as " << c.looked_up;
    // A miss must give no name at all; the comparison above would also be false for a wrong name.
    EXPECT_EQ(entry.name.has_value(), c.found) << c.host_name << " as " << c.looked_up;
  }
}

// Links are followed on the way, wherever they lead on the drive; a way that
// leaves the root, even to come back, leads nowhere.
TEST(HostPathsTest, LinksOnTheWayStayInsideTheRoot) {
  struct Case {
    const char* link;
    std::string target;
    int error;
  };
  const HostTemporaryFolder folder;
  folder.make_folder("root/data");
  folder.write_file("root/data/A.TXT", "a");
  folder.make_folder("root/sub");
  folder.make_folder("out");
  folder.write_file("out/A.TXT", "outside");
  // Relative targets start from the folder that holds the link, so L3 in root/sub needs "../data"
  // to reach root/data. O2 ends in that same folder but passes above the root on its way, and so
  // is refused.
  const Case cases[] = {
      {"root/L1", "data", 0},
      {"root/L2", "sub/../data", 0},
      {"root/sub/L3", "../data", 0},
      {"root/L4", "L1", 0},
      {"root/L5", folder.at("root/data"), 0},
      {"root/L6", folder.at("root") + "/./sub/../data/", 0},
      {"root/O1", "../out", ENOTDIR},
      {"root/O2", "../root/data", ENOTDIR},
      {"root/O3", folder.at("out"), ENOTDIR},
      {"root/O4", folder.at("root") + "/../out", ENOTDIR},
      {"root/O5", "O1", ENOTDIR},
      {"root/O6", "/", ENOTDIR},
      {"root/N1", "none", ENOTDIR},
      {"root/N2", "data/A.TXT", ENOTDIR},
      {"root/C1", "C2", ELOOP},
      {"root/C2", "C1", ELOOP},
  };
  for (const Case& c : cases) {
    std::filesystem::create_symlink(c.target, folder.at(c.link));
  }
  for (const Case& c : cases) {
    // Skipping the five characters of "root/" turns a host path into one on the drive:
    // "root/sub/L3" becomes "sub\L3", and the path looked up is "C:\sub\L3\a.txt". The link is
    // thus a folder on the way, never the last component.
    std::string link = c.link + 5;
    std::replace(link.begin(), link.end(), '/', '\\');
    const HostPath found = resolve_host_path(folder.at("root"), "C:\\" + link + "\\a.txt");
    EXPECT_EQ(found.error, c.error) << c.link << " -> " << c.target;
    // After an error the rest of the result has no meaning, so the folder and entry are checked
    // only on success.
    if (c.error == 0) {
      EXPECT_TRUE(stands_in(found, folder.at("root/data"))) << c.link;
      EXPECT_EQ(found.entry, "A.TXT") << c.link;
    }
  }
}

}  // namespace
}  // namespace routecut
