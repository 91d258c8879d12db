// The host system keeps to its folder, drive C:, whatever links lie in it,
// and opens nothing but regular files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/host_dos.h"
#include "testing/host/entries.h"
#include "testing/host/pipe.h"
#include "testing/host/temporary_folder.h"

namespace routecut {
namespace {

struct Call {
  const char* what;
  std::function<DosResult(Dos&)> call;
};

// A folder "drive" that is drive C:, and "outside" beside it.
class HostDosConfinementTest : public ::testing::Test {
 protected:
  HostDosConfinementTest() {
    scratch.make_folder("drive/data");
    scratch.write_file("drive/data/A.TXT", "inside");
    scratch.make_folder("outside");
    scratch.write_file("outside/A.TXT", "outside");
  }

  // The target text is stored as given, so a relative one is read from the folder that holds the
  // link: "../outside" in drive/ leads to the folder beside it.
  void link(const std::string& name, const std::string& target) const {
    std::filesystem::create_symlink(target, scratch.at("drive/" + name));
  }
  // What a write through a handle leaves: the call's handle gets "x" and is closed.
  static DosResult write_x(Dos& dos, const DosResult& opened) {
    // The first result is handed back unchanged, so a call that should be refused is judged by its
    // own error; only if it succeeds does the "x" land somewhere, where the tree comparison shows
    // it.
    if (!opened.failed()) {
      dos.write(opened.value, bytes_of("x"));
      dos.close(opened.value);
    }
    return opened;
  }

  HostTemporaryFolder scratch;
  // Declared after scratch, whose path it needs, and so destroyed before it, while the folder
  // still exists. It is built before the constructor's body makes "drive", which works because the
  // root is opened at its first use.
  HostDos dos{scratch.at("drive")};
};

TEST_F(HostDosConfinementTest, EveryWayOutIsAPathNotFoundAndChangesNothing) {
  link("OUT", "../outside");
  link("ABSOUT", scratch.at("outside"));
  link("LINK.TXT", "../outside/A.TXT");
  // The first hop stays on the drive, through data and back to LINK.TXT; only the second link
  // leaves it.
  link("HOP.TXT", "data/../LINK.TXT");
  link("NEW.TXT", "../outside/NEW.TXT");
  link("ROOT", "/");
  const Call calls[] = {
      {"open through a folder link",
       [](Dos& d) { return d.open("C:\\OUT\\A.TXT", DosAccess::read); }},
      {"open through an absolute folder link",
       [](Dos& d) { return d.open("C:\\ABSOUT\\A.TXT", DosAccess::read); }},
      {"open through the host's root",
       [](Dos& d) { return d.open("C:\\ROOT\\TMP", DosAccess::read); }},
      {"open a file link", [](Dos& d) { return d.open("C:\\LINK.TXT", DosAccess::read); }},
      {"open a link to a file link", [](Dos& d) { return d.open("C:\\HOP.TXT", DosAccess::read); }},
      {"open a file link for writing",
       [](Dos& d) { return write_x(d, d.open("C:\\LINK.TXT", DosAccess::write)); }},
      {"create through a folder link",
       [](Dos& d) { return write_x(d, d.create("C:\\OUT\\A.TXT")); }},
      {"create over a file link", [](Dos& d) { return write_x(d, d.create("C:\\LINK.TXT")); }},
      {"create through a link to nothing yet",
       [](Dos& d) { return write_x(d, d.create("C:\\NEW.TXT")); }},
      {"rename from through a folder link",
       [](Dos& d) { return d.rename("C:\\OUT\\A.TXT", "C:\\B.TXT"); }},
      {"rename into a folder link",
       [](Dos& d) { return d.rename("C:\\DATA\\A.TXT", "C:\\OUT\\B.TXT"); }},
      {"rename a file link out", [](Dos& d) { return d.rename("C:\\LINK.TXT", "C:\\B.TXT"); }},
  };
  // Taken after the links are planted and over both folders, so that a change inside the drive or
  // outside it shows.
  const auto before = host_tree(scratch.path());
  for (const Call& c : calls) {
    EXPECT_EQ(c.call(dos).error, dos_error::kPathNotFound) << c.what;
    EXPECT_EQ(dos.extended_error(), dos_error::kPathNotFound) << c.what;
  }
  EXPECT_EQ(host_tree(scratch.path()), before);
  // Nothing was left open: the first file handle is still free.
  EXPECT_EQ(dos.open("C:\\DATA\\A.TXT", DosAccess::read).value, kFirstFileHandle);
}

TEST_F(HostDosConfinementTest, LinksThatStayInsideAreFollowedAndRenamedAsLinks) {
  link("NET", "data");
  link("ALIAS.TXT", "data/A.TXT");
  link("LATER.TXT", "data/LATER.TXT");

  DosResult opened = dos.open("C:\\ALIAS.TXT", DosAccess::write);
  ASSERT_FALSE(opened.failed());
  // An open for writing does not empty the file, and its writes start at 0: "I" takes the place of
  // the "i" in "inside" and the other five bytes stay.
  EXPECT_EQ(dos.write(opened.value, bytes_of("I")).value, 1);
  EXPECT_FALSE(dos.close(opened.value).failed());
  EXPECT_EQ(scratch.read_file("drive/data/A.TXT"), "Inside");

  opened = dos.create("C:\\LATER.TXT");
  ASSERT_FALSE(opened.failed());
  EXPECT_FALSE(dos.close(opened.value).failed());
  EXPECT_EQ(host_tree(scratch.at("drive/data"))["LATER.TXT"], "");

  // This rename has to come before the next: regular_file_at follows ALIAS.TXT to data/A.TXT, and
  // once that file has another name the link leads to nothing and its rename is refused.
  EXPECT_FALSE(dos.rename("C:\\ALIAS.TXT", "C:\\NET\\ALIAS.TXT").failed());
  EXPECT_FALSE(dos.rename("C:\\NET\\A.TXT", "C:\\NET\\B.TXT").failed());
  const auto drive = host_tree(scratch.at("drive"));
  EXPECT_EQ(drive.at("data/B.TXT"), "Inside");
  // A link moved keeps its target text, which now leads elsewhere.
  EXPECT_EQ(drive.at("data/ALIAS.TXT"), "link to data/A.TXT");
  EXPECT_EQ(drive.count("ALIAS.TXT"), 0U);
}

TEST_F(HostDosConfinementTest, RenameNeverReplacesALinkAsTheNewName) {
  link("B.TXT", "../outside/NONE.TXT");
  link("C.TXT", "data/A.TXT");
  const auto before = host_tree(scratch.path());
  // The new names are matched as entries and not followed, so the link that leads outside gives
  // the same access denial as the one that stays inside; b.txt finds B.TXT without regard to case.
  for (const char* target : {"C:\\B.TXT", "C:\\C.TXT", "C:\\b.txt"}) {
    EXPECT_EQ(dos.rename("C:\\DATA\\A.TXT", target).error, dos_error::kAccessDenied) << target;
  }
  EXPECT_EQ(host_tree(scratch.path()), before);
}

// Opens `path` for `call` while a watchdog stands by: should the call wait on
// a FIFO, the watchdog opens the FIFO's other end after a while, so that the
// test fails instead of hanging.
DosResult without_waiting(const std::string& fifo, const std::function<DosResult()>& call) {
  std::promise<void> finished;
  // The thread may hold fifo by reference because it is joined before this function returns.
  std::thread watchdog([&fifo, done = finished.get_future()] {
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
      ::close(::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    }
  });
  const DosResult result = call();
  // Has to come before the join: without it the watchdog would wait its whole ten seconds on every
  // call.
  finished.set_value();
  watchdog.join();
  return result;
}

TEST_F(HostDosConfinementTest, WhatIsNoRegularFileIsRefusedAtOnceAndLeftAsItIs) {
  std::string not_made;
  for (const NotAFile kind : kEveryNotAFile) {
    const std::string entry = scratch.at("drive/THING");
    // A kind the host does not let the test make is noted and passed over, so the others are still
    // tried.
    if (!make_not_a_file(kind, entry)) {
      not_made += std::string(" ") + name_of(kind);
      continue;
    }
    link("ALIAS", "THING");
    const auto before = host_tree(scratch.path());
    struct Refusal {
      const char* what;
      std::function<DosResult()> call;
      std::uint16_t error;
    };
    // The codes differ with the way through HostDos: rename asks regular_file_at, which answers
    // ENOENT for anything but a regular file, while open and create go on to open_handle, whose
    // refusal is an access denial.
    const Refusal refusals[] = {
        {"rename", [&] { return dos.rename("C:\\THING", "C:\\THING.TX_"); },
         dos_error::kFileNotFound},
        {"rename a link to it", [&] { return dos.rename("C:\\ALIAS", "C:\\ALIAS.TX_"); },
         dos_error::kFileNotFound},
        {"open", [&] { return dos.open("C:\\THING", DosAccess::read); }, dos_error::kAccessDenied},
        {"open a link to it", [&] { return dos.open("C:\\ALIAS", DosAccess::read); },
         dos_error::kAccessDenied},
        {"open for writing", [&] { return dos.open("C:\\THING", DosAccess::write); },
         dos_error::kAccessDenied},
        {"create", [&] { return dos.create("C:\\THING"); }, dos_error::kAccessDenied},
    };
    for (const Refusal& r : refusals) {
      EXPECT_EQ(without_waiting(entry, r.call).error, r.error) << name_of(kind) << ": " << r.what;
    }
    EXPECT_EQ(host_tree(scratch.path()), before) << name_of(kind);
    std::filesystem::remove(entry);
    // remove takes away the link itself, so it works although THING is already gone; both names
    // must be free for the next kind.
    std::filesystem::remove(scratch.at("drive/ALIAS"));
  }
  EXPECT_EQ(dos.open("C:\\DATA\\A.TXT", DosAccess::read).value, kFirstFileHandle);
  if (!not_made.empty()) {
    GTEST_SKIP() << "not tried, the host did not let the test make it:" << not_made
                 << " (a device node needs root); every other kind was tried";
  }
}

}  // namespace
}  // namespace routecut
