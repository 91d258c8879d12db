// The host's folder walk on a random tree of folders, files and links made
// in a temporary folder, against a model of the same tree held here: the
// input gives the tree (each link's target, relative or absolute, into the
// drive, beside it or anywhere) and then walks of enters, follows and copies.
// Every call must give the model's errno, stand in the model's folder, and a
// follow must reach the entry the model reaches.
//
// The model resolves a walk as a queue of components: a link met anywhere is
// replaced by the components of its target, an absolute one first taking the
// walk back to the root when it lies on the drive, ".." climbs the way the
// walk came and never above the root, and a walk meets at most 40 links.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "finding.h"
#include "fuzz_input.h"
#include "platform/host/host_file_descriptor.h"
#include "platform/host/host_folder_walk.h"
#include "testing/host/temporary_folder.h"

namespace {

using routecut::fuzzing::finding;
using routecut::fuzzing::FuzzInput;

constexpr int kMostLinksOfAWalk = 40;
constexpr int kDeepestFolder = 2;  // the root's folders and theirs hold folders
const std::vector<std::string> kNames = {"A", "B", "C", "D"};
// What a component of a link's target may be.
const std::vector<std::string> kComponents = {"A", "B", "C", "D", ".", "..", ""};

enum class Kind : std::uint8_t { none, folder, file, link };

struct Entry {
  Kind kind = Kind::none;
  std::string target;  // of a link
};

// Every entry below the root by its path ("A/B").
using Tree = std::map<std::string, Entry>;

std::string joined(const std::vector<std::string>& folders, const std::string& name = {}) {
  std::string path;
  for (const std::string& folder : folders) path += folder + '/';
  return name.empty() ? path.substr(0, path.empty() ? 0 : path.size() - 1) : path + name;
}

// The places on the host the tree and its links refer to.
struct Places {
  std::string drive;  // the drive's root, as the host names it without links
  // A folder beside it whose name is the drive's and then one of the names
  // in the drive: refused, and not taken as that name in the drive.
  std::string sibling;
};

// A link's target: the drive's root itself, or up to five components after
// one of the starts a target may have.
std::string link_target(FuzzInput& input, const Places& places) {
  const std::uint8_t shape = input.byte();
  std::string target;
  switch (shape % 6) {
    case 1:
      return places.drive;
    case 2:
      target = places.drive + '/';
      break;
    case 3:
      target = places.sibling + '/';
      break;
    case 4:
      target = "/";
      break;
    default:
      break;
  }
  const int components = 1 + shape / 6 % 5;
  for (int i = 0; i < components; ++i) {
    if (i > 0) target += '/';
    target += kComponents[input.byte() % kComponents.size()];
  }
  if (target.empty()) target = ".";  // a link cannot have an empty target
  return target;
}

// Makes the entries of the folder `folder` (a path below the drive) on the
// host and in the model, and those of the folders among them.
void make_folder(FuzzInput& input, const Places& places, const std::string& folder, int depth,
                 Tree& tree) {
  for (const std::string& name : kNames) {
    const std::string path = folder.empty() ? name : folder + '/' + name;
    const std::string host = places.drive + '/' + path;
    Entry entry;
    entry.kind = static_cast<Kind>(input.byte() % 4);
    if (entry.kind == Kind::folder && depth == kDeepestFolder) entry.kind = Kind::file;
    switch (entry.kind) {
      case Kind::none:
        continue;
      case Kind::folder:
        if (::mkdir(host.c_str(), 0700) != 0) finding("the fixture's folder cannot be made");
        break;
      case Kind::file:
        if (routecut::HostFd(::open(host.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)).get() <
            0) {
          finding("the fixture's file cannot be made");
        }
        break;
      case Kind::link:
        entry.target = link_target(input, places);
        if (::symlink(entry.target.c_str(), host.c_str()) != 0) {
          finding("the fixture's link cannot be made");
        }
        break;
    }
    tree[path] = entry;
    if (entry.kind == Kind::folder) make_folder(input, places, path, depth + 1, tree);
  }
}

// A walk of the model: the folders from the root down to where it stands.
class ModelWalk {
 public:
  ModelWalk(const Tree& tree, const Places& places) : tree_(&tree), places_(&places) {}

  [[nodiscard]] const std::vector<std::string>& folders() const { return folders_; }

  int enter(const std::string& name) {
    std::string reached;
    Kind kind = Kind::none;
    return resolve(name, true, reached, kind);
  }
  int follow(std::string& name, Kind& kind) { return resolve(name, false, name, kind); }

 private:
  [[nodiscard]] Kind kind_of(const std::string& name) const {
    const auto found = tree_->find(joined(folders_, name));
    return found == tree_->end() ? Kind::none : found->second.kind;
  }

  // Walks the components of `name`, every link among them replaced by its
  // target. When entering, each must lead to a folder, which the walk goes
  // into; otherwise the last is looked up, and `reached` and `kind` tell what
  // it is ("." for a folder a target ends in).
  int resolve(const std::string& name, bool entering, std::string& reached, Kind& kind) {
    std::deque<std::string> rest = {name};
    while (!rest.empty()) {
      const std::string component = rest.front();
      rest.pop_front();
      const bool last = rest.empty() && !entering;
      if (component == "..") {
        if (folders_.empty()) return routecut::kOutsideTheDrive;
        folders_.pop_back();
      }
      if (component.empty() || component == "." || component == "..") {
        if (last) {
          reached = ".";
          kind = Kind::folder;
        }
        continue;
      }
      const Kind found = kind_of(component);
      if (found == Kind::link) {
        if (++links_ > kMostLinksOfAWalk) return ELOOP;
        std::string_view target = tree_->at(joined(folders_, component)).target;
        if (target.front() == '/') {
          const std::string_view drive = places_->drive;
          if (target.substr(0, drive.size()) != drive ||
              (target.size() > drive.size() && target[drive.size()] != '/')) {
            return routecut::kOutsideTheDrive;
          }
          target.remove_prefix(drive.size());
          folders_.clear();
        }
        std::vector<std::string> spliced;
        for (std::size_t slash = 0;; target.remove_prefix(slash + 1)) {
          slash = target.find('/');
          spliced.emplace_back(target.substr(0, slash));
          if (slash == std::string_view::npos) break;
        }
        rest.insert(rest.begin(), spliced.begin(), spliced.end());
        continue;
      }
      if (last) {
        reached = component;
        kind = found;
        return 0;
      }
      if (found != Kind::folder) return ENOTDIR;
      folders_.push_back(component);
    }
    return 0;
  }

  const Tree* tree_;
  const Places* places_;
  std::vector<std::string> folders_;
  int links_ = 0;
};

std::pair<dev_t, ino_t> identity(int fd, const std::string& path) {
  struct stat status {};
  const int failed = fd >= 0 ? ::fstat(fd, &status) : ::stat(path.c_str(), &status);
  if (failed != 0) finding("a folder cannot be looked at");
  return {status.st_dev, status.st_ino};
}

mode_t type_bits(Kind kind) {
  switch (kind) {
    case Kind::folder:
      return S_IFDIR;
    case Kind::file:
      return S_IFREG;
    default:
      return 0;
  }
}

enum class Operation : std::uint8_t { enter, follow, copy, start_again };
constexpr std::uint8_t kOperations = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const routecut::HostTemporaryFolder folder;
  std::filesystem::remove_all(folder.at("drive"));
  std::filesystem::remove_all(folder.at("driveA"));
  folder.make_folder("drive");
  folder.make_folder("driveA/A");
  const std::filesystem::path real = std::filesystem::canonical(folder.path());
  const Places places{(real / "drive").string(), (real / "driveA").string()};

  FuzzInput input(data, size);
  Tree tree;
  make_folder(input, places, "", 0, tree);

  // Each walk after the first is a copy of the one before it, which lives on.
  std::deque<routecut::HostFolderWalk> walks;
  walks.emplace_back(places.drive);
  ModelWalk model(tree, places);
  while (input.more()) {
    const std::uint8_t choice = input.byte();
    const auto operation = static_cast<Operation>(choice % kOperations);
    const std::string& asked = kNames[choice / kOperations % kNames.size()];
    bool again = false;
    switch (operation) {
      case Operation::enter: {
        const int error = walks.back().enter(asked);
        if (error != model.enter(asked)) finding("enter gives another errno than the model");
        again = error != 0;
        break;
      }
      case Operation::follow: {
        std::string name = asked;
        mode_t type = 0;
        const int error = walks.back().follow(name, type);
        std::string reached = asked;
        Kind kind = Kind::none;
        if (error != model.follow(reached, kind))
          finding("follow gives another errno than the model");
        if (error == 0 && (name != reached || type != type_bits(kind))) {
          finding("follow reaches another entry than the model");
        }
        again = error != 0;
        break;
      }
      case Operation::copy:
        walks.push_back(walks.back().copy());
        if (walks.back().error() != 0) finding("a copy failed");
        break;
      case Operation::start_again:
        again = true;
        break;
    }
    if (again) {
      // A walk that failed stands nowhere in particular: both start afresh.
      walks.clear();
      walks.emplace_back(places.drive);
      model = ModelWalk(tree, places);
      continue;
    }
    if (identity(walks.back().folder(), {}) !=
        identity(-1, places.drive + '/' + joined(model.folders()))) {
      finding("the walk stands in another folder than the model");
    }
  }
  return 0;
}
