#include "platform/host/host_paths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/host/host_temporary_folder.h"

namespace routecut {
namespace {

TEST(HostPathsTest, FindsEveryComponentWhateverTheCaseOnEitherSide) {
  const HostTemporaryFolder root;
  root.make_folder("net/Sub");
  root.write_file("net/Sub/Bgp.lst", "x");
  const std::string paths[] = {
      "C:\\NET\\SUB\\BGP.LST", "c:/net/sub/bgp.lst", "C:\\NET/SUB\\BGP.LST",
      std::string("C:\\NET\\SUB\\BGP.LST\0\\MORE", 24),  // the name ends at its NUL
  };
  for (const std::string& path : paths) {
    const HostPath found = resolve_host_path(root.path(), path);
    EXPECT_EQ(found.error, 0) << path;
    EXPECT_EQ(found.existing(), root.at("net/Sub/Bgp.lst")) << path;
    EXPECT_EQ(found.name, "BGP.LST") << path;
  }
}

TEST(HostPathsTest, AMissingLastComponentIsTheUpperCaseNameToCreate) {
  const HostTemporaryFolder root;
  root.make_folder("net");
  const HostPath found = resolve_host_path(root.path(), "C:\\NET\\new.txt");
  EXPECT_EQ(found.error, 0);
  EXPECT_FALSE(found.entry.has_value());
  EXPECT_EQ(found.created(), root.at("net/NEW.TXT"));
}

TEST(HostPathsTest, PathsThatLeadNowhereAreNotFound) {
  const HostTemporaryFolder folder;
  folder.make_folder("root/net");
  folder.write_file("root/net/A.TXT", "a");
  folder.make_folder("out");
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
    EXPECT_EQ(resolve_host_path(folder.at("root"), path).error, ENOTDIR) << path;
  }
}

TEST(HostPathsTest, AmongCaseVariantsTheUpperCaseNameWinsElseTheFirstInByteOrder) {
  struct Case {
    std::vector<std::string> host_names;
    std::string chosen;
  };
  const Case cases[] = {
      {{"routes.txt", "Routes.txt", "ROUTES.TXT"}, "ROUTES.TXT"},
      {{"routes.txt", "rOUTES.TXT", "Routes.txt"}, "Routes.txt"},
      {{"routes.txt"}, "routes.txt"},
  };
  for (const Case& c : cases) {
    const HostTemporaryFolder folder;
    folder.write_file("ROUTES.TX_", "not a variant");
    for (const std::string& name : c.host_names) {
      folder.write_file(name, name);
    }
    const HostEntry entry = find_host_entry(folder.path(), "routes.txt");
    EXPECT_EQ(entry.error, 0);
    EXPECT_EQ(entry.name, c.chosen);
  }
}

}  // namespace
}  // namespace routecut
