// The built program among the host's own kinds of entries: symbolic links
// that lead out of its folder or stay inside, names of another letter case,
// and entries that are not files. Its folder is drive C:, and nothing outside
// it is ever read, renamed or written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "testing/host/end_to_end.h"
#include "testing/host/entries.h"

namespace routecut::testing {
namespace {

namespace fs = std::filesystem;

// Runs routecut and kills it should it still run after a while: a run that
// waits for ever fails its test (exit code -1) instead of hanging it.
RunResult run_within_a_while(const fs::path& folder, const std::string& input) {
  RunningRoutecut run(folder, input);
  std::promise<void> finished;
  std::thread watchdog([&run, done = finished.get_future()] {
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
      run.send(SIGKILL);
    }
  });
  RunResult result = run.finish();
  finished.set_value();
  watchdog.join();
  return result;
}

// A scratch folder whose subfolder "drive" is where routecut runs; what lies
// beside it is outside the program's drive C:.
class Scene {
 public:
  Scene() { fs::create_directory(drive()); }

  [[nodiscard]] fs::path drive() const { return scratch_.path() / "drive"; }
  [[nodiscard]] const fs::path& outside() const { return scratch_.path(); }
  // `relative` is below the scratch folder, "drive/..." for the drive.
  void write(const std::string& relative, const std::string& bytes) const {
    scratch_.write(relative, bytes);
  }
  [[nodiscard]] std::string read(const std::string& relative) const {
    return scratch_.read(relative);
  }
  void link(const std::string& name, const fs::path& target) const {
    fs::create_symlink(target, drive() / name);
  }
  // Everything below the scratch folder, the drive and what lies beside it.
  [[nodiscard]] std::map<std::string, std::string> everything() const {
    return host_tree(outside());
  }

 private:
  ScratchFolder scratch_;
};

struct Case {
  const char* what;
  std::string reply;
  std::function<void(const Scene&)> make;
};

TEST(RoutecutHostFiles, PathsThatLeadOutOfTheFolderAreNotFoundAndNothingChanges) {
  const Case cases[] = {
      {"a folder link out", "SYM\\ROUTES.TXT",
       [](const Scene& s) { s.link("SYM", "../elsewhere"); }},
      {"a folder link climbing out on its way", "NET\\ROUTES.TXT",
       [](const Scene& s) { s.link("NET", "sub/../../elsewhere"); }},
      {"an absolute folder link out", "ABS\\ROUTES.TXT",
       [](const Scene& s) { s.link("ABS", s.outside() / "elsewhere"); }},
      {"the table a link out", "ROUTES.TXT",
       [](const Scene& s) { s.link("ROUTES.TXT", "../elsewhere/ROUTES.TXT"); }},
      {"the table a link to a link out", "ROUTES.TXT",
       [](const Scene& s) {
         s.link("ROUTES.TXT", "sub/HOP");
         s.link("sub/HOP", "../../elsewhere/ROUTES.TXT");
       }},
  };
  for (const Case& c : cases) {
    const Scene scene;
    scene.write("elsewhere/ROUTES.TXT", kTwoRouteTable);
    scene.write("drive/sub/KEEP", "kept");
    c.make(scene);
    const std::map<std::string, std::string> before = scene.everything();
    const RunResult run = run_within_a_while(scene.drive(), c.reply + "\r");
    EXPECT_EQ(run.exit_code, 255) << c.what;
    EXPECT_EQ(run.standard_output, asked_for(c.reply) + rename_report("Path not found")) << c.what;
    // cppcheck-suppress knownConditionTrueFalse ; everything() reads the folder afresh
    EXPECT_EQ(scene.everything(), before) << c.what;
  }
}

// The prefix list is created under the upper-case name; a file of another
// spelling, or a link of another spelling, is neither emptied nor written.
TEST(RoutecutHostFiles, AnEntryOfAnotherSpellingIsNeverWritten) {
  const Case cases[] = {
      {"the user's own file", "ROUTES.TXT",
       [](const Scene& s) { s.write("drive/routes.txt", "the user's own notes\r\n"); }},
      {"a link out", "ROUTES.TXT", [](const Scene& s) { s.link("routes.txt", "../VICTIM"); }},
      {"a link inside", "ROUTES.TXT", [](const Scene& s) { s.link("Routes.Txt", "sub/KEEP"); }},
  };
  for (const Case& c : cases) {
    const Scene scene;
    scene.write("VICTIM", "outside the drive");
    scene.write("drive/sub/KEEP", "kept");
    scene.write("drive/ROUTES.TXT", kTwoRouteTable);
    c.make(scene);
    std::map<std::string, std::string> expected = scene.everything();
    expected["drive/ROUTES.TX_"] = kTwoRouteTable;
    expected["drive/ROUTES.TXT"] = kTwoRoutePrefixList;
    const RunResult run = run_within_a_while(scene.drive(), c.reply + "\r");
    EXPECT_EQ(run.exit_code, 0) << c.what;
    EXPECT_EQ(run.standard_output, asked_for(c.reply) + kTwoRoutePrefixList) << c.what;
    EXPECT_EQ(scene.everything(), expected) << c.what;
  }
}

// The table must be a regular file: anything else is not found, before
// anything is renamed, and the run never waits on it.
TEST(RoutecutHostFiles, ATableThatIsNoFileIsNotFoundAndStaysWhereItIs) {
  struct NoFile {
    const char* what;
    std::string reply;
    std::function<bool(const Scene&)> make;  // false when the host does not let it be made
  };
  std::vector<NoFile> cases = {{"a link to a folder", "ROUTES.TXT", [](const Scene& s) {
                                  s.write("drive/SUBDIR/A.TXT", "a");
                                  s.link("ROUTES.TXT", "SUBDIR");
                                  return true;
                                }}};
  for (const NotAFile kind : kEveryNotAFile) {
    const std::string reply = kind == NotAFile::folder ? "SUBDIR" : "ROUTES.TXT";
    cases.push_back({name_of(kind), reply, [kind, reply](const Scene& s) {
                       return make_not_a_file(kind, s.drive() / reply);
                     }});
  }
  std::string not_made;
  for (const NoFile& c : cases) {
    const Scene scene;
    if (!c.make(scene)) {
      not_made += std::string(" ") + c.what;
      continue;
    }
    const std::map<std::string, std::string> before = scene.everything();
    const RunResult run = run_within_a_while(scene.drive(), c.reply + "\r");
    EXPECT_EQ(run.exit_code, 255) << c.what;
    EXPECT_EQ(run.standard_output, asked_for(c.reply) + rename_report("File not found")) << c.what;
    // cppcheck-suppress knownConditionTrueFalse ; everything() reads the folder afresh
    EXPECT_EQ(scene.everything(), before) << c.what;
  }
  if (!not_made.empty()) {
    GTEST_SKIP() << "not tried, the host did not let the test make it:" << not_made
                 << " (a device node needs root); every other kind was tried";
  }
}

TEST(RoutecutHostFiles, LinksThatStayInsideTheFolderKeepWorking) {
  struct Inside {
    const char* what;
    std::string reply;
    std::function<void(const Scene&)> make;
    std::map<std::string, std::string> made;  // what the run adds or changes
  };
  const Inside cases[] = {
      {"a folder link",
       "NET\\ROUTES.TXT",
       [](const Scene& s) { s.link("NET", "data"); },
       {{"drive/data/ROUTES.TX_", kTwoRouteTable}, {"drive/data/ROUTES.TXT", kTwoRoutePrefixList}}},
      {"a folder link that climbs and comes back",
       "NET\\ROUTES.TXT",
       [](const Scene& s) { s.link("NET", "other/../data"); },
       {{"drive/data/ROUTES.TX_", kTwoRouteTable}, {"drive/data/ROUTES.TXT", kTwoRoutePrefixList}}},
      {"an absolute folder link inside",
       "NET\\ROUTES.TXT",
       [](const Scene& s) { s.link("NET", s.drive() / "data"); },
       {{"drive/data/ROUTES.TX_", kTwoRouteTable}, {"drive/data/ROUTES.TXT", kTwoRoutePrefixList}}},
      // The link itself gets the backup name; the file it leads to stays.
      {"the table a link",
       "ROUTES.TXT",
       [](const Scene& s) { s.link("ROUTES.TXT", "data/ROUTES.TXT"); },
       {{"drive/ROUTES.TX_", "link to data/ROUTES.TXT"},
        {"drive/ROUTES.TXT", kTwoRoutePrefixList}}},
  };
  for (const Inside& c : cases) {
    const Scene scene;
    scene.write("drive/data/ROUTES.TXT", kTwoRouteTable);
    scene.write("drive/other/KEEP", "kept");
    c.make(scene);
    std::map<std::string, std::string> expected = scene.everything();
    for (const auto& [name, contents] : c.made) expected[name] = contents;
    const RunResult run = run_within_a_while(scene.drive(), c.reply + "\r");
    EXPECT_EQ(run.exit_code, 0) << c.what;
    EXPECT_EQ(run.standard_output, asked_for(c.reply) + kTwoRoutePrefixList) << c.what;
    EXPECT_EQ(scene.everything(), expected) << c.what;
  }
}

}  // namespace
}  // namespace routecut::testing
