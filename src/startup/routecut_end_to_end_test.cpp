// End-to-end runs of the built program in a folder of its own, with standard
// input and output redirected: every byte of standard output, the exit code
// and the files left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testing/host/end_to_end.h"
#include "testing/plain_conversion.h"

namespace routecut::testing {
namespace {

const std::string kNotices =
    "The input file will be renameed to *.TX_\r\n"
    "The input file name must be in 8.3 Dos format.\r\n";
const std::string kPrompt = "The bgp table file specification = ? ";

std::string prompt_line(const std::string& reply) {
  return kNotices + kPrompt + reply + "\r\n";
}

std::string report(const std::string& text, const std::string& offset) {
  return "\r\n" + text + " in line No line number in module ROUTECUT at address 1A2F:" + offset +
         "\r\n";
}

std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += line + "\r\n";
  return joined;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the program keeps of each item of a table read to its end.
std::vector<std::string> plain_results(const std::string& listing) {
  const PlainReading reading = read_plainly(listing);
  EXPECT_FALSE(reading.error);
  std::vector<std::string> results;
  std::transform(reading.items.begin(), reading.items.end(), std::back_inserter(results),
                 [](const std::string& item) { return reduce_plainly(item); });
  return results;
}

std::string shown(const std::vector<std::string>& results) {
  return crlf_lines(results);
}

std::string written(const std::vector<std::string>& results) {
  std::string file;
  for (const std::string& r : results) {
    if (!r.empty()) file += r + "\r\n";
  }
  return file;
}

TEST(RoutecutEndToEnd, ReducesTheSampleTable) {
  ScratchFolder folder;
  const std::string table =
      read_file(std::filesystem::path(ROUTECUT_SOURCE_DIR) / "examples/ROUTES.TXT");
  folder.write("ROUTES.TXT", table);
  const RunResult run = run_routecut(folder.path(), "ROUTES.TXT\r");

  // clang-format off
  const std::vector<std::string> results = {
      "",           "al",          "tus",           "amped",         "istory",
      "alid",       "est",         "",              "",              "IB-failure",
      "tale",       "ultipath",    "ackup-path",    "est-external",  "gin",
      "",           "",            "",              "work",          "10.0.0.0/8",
      "10.1.0.0/16", "172.16.0.0/12", "",           "192.168.10.0/24", "198.18.0.0/15",
      "31}",        "203.0.113.0/24", "2001:db8::/32", "",            "2001:db8:1234::/48",
      "1:db8:fffe::1", "",         "al"};
  // clang-format on
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.standard_output, prompt_line("ROUTES.TXT") + shown(results));
  const std::map<std::string, std::string> files = folder.files();
  EXPECT_EQ(files, (std::map<std::string, std::string>{{"ROUTES.TX_", table},
                                                       {"ROUTES.TXT", written(results)}}));
}

// Runs that stop with a run-time error before any file is touched.
TEST(RoutecutEndToEnd, RefusedRepliesLeaveTheTableAsItWas) {
  struct Case {
    std::string reply;
    std::string error;
    std::string offset;
  };
  const Case cases[] = {
      {"ROU", "Illegal function call", "008E"},
      {"", "Illegal function call", "008E"},
      {"TABL", "Bad file name", "00A3"},
      {"ROUTES.TEXT", "Bad file name", "00A3"},
      {"ROUTES.TX_", "File already exists", "00A3"},
      {"MISSING.TXT", "File not found", "00A3"},
      {"NOWHERE\\ROUTES.TXT", "Path not found", "00A3"},
      {"A:ROUTES.TXT", "Device unavailable", "00A3"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    folder.write("ROUTES.TXT", "*> 10.0.0.0/8 192.0.2.1\r\n");
    folder.write("ROUTES.TX_", "an earlier backup\r\n");
    const std::map<std::string, std::string> before = folder.files();
    const RunResult run = run_routecut(folder.path(), c.reply + "\r");
    EXPECT_EQ(run.exit_code, 255) << c.reply;
    EXPECT_EQ(run.standard_output, prompt_line(c.reply) + report(c.error, c.offset)) << c.reply;
    // cppcheck-suppress knownConditionTrueFalse ; files() reads the folder afresh
    EXPECT_EQ(folder.files(), before) << c.reply;
  }
}

TEST(RoutecutEndToEnd, AnExistingBackupStopsTheRun) {
  ScratchFolder folder;
  folder.write("ROUTES.TXT", "*> 10.0.0.0/8\r\n");
  folder.write("ROUTES.TX_", "old\r\n");
  const RunResult run = run_routecut(folder.path(), "ROUTES.TXT\r");
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(run.standard_output, prompt_line("ROUTES.TXT") + report("File already exists", "00A3"));
  EXPECT_EQ(folder.read("ROUTES.TX_"), "old\r\n");
  EXPECT_EQ(folder.read("ROUTES.TXT"), "*> 10.0.0.0/8\r\n");
}

// Replies that name the table in other ways, and tables of unusual shapes.
TEST(RoutecutEndToEnd, NamesAndShapesOfTables) {
  struct Case {
    std::string name;  // the host file holding the table
    std::string reply;
    std::string table;
    std::string backup;       // the host name the table ends up under
    std::string prefix_list;  // the host name of the prefix list
    std::string shown;        // what follows the prompt line
    std::string written;
    int exit_code;
  };
  const std::string route = "*> 10.0.0.0/8  192.0.2.1  0 i\r\n";
  const Case cases[] = {
      {"ROUTES.TXT", "routes.txt", route, "ROUTES.TX_", "ROUTES.TXT", "10.0.0.0/8\r\n",
       "10.0.0.0/8\r\n", 0},
      {"routes.txt", "ROUTES.TXT", route, "ROUTES.TX_", "ROUTES.TXT", "10.0.0.0/8\r\n",
       "10.0.0.0/8\r\n", 0},
      {"NET/BGP.LST", "NET\\BGP.LST", route, "NET/BGP.TX_", "NET/BGP.LST", "10.0.0.0/8\r\n",
       "10.0.0.0/8\r\n", 0},
      {"ROUTES.TXT", "ROUTES.TXT", "", "ROUTES.TX_", "ROUTES.TXT", "", "", 0},
      {"ROUTES.TXT", "ROUTES.TXT", "\x1a*> 10.0.0.0/8\r\n", "ROUTES.TX_", "ROUTES.TXT", "", "", 0},
      {"ROUTES.TXT", "ROUTES.TXT", "*> 10.0.0.0/8\r\n*> 10.1.0.0/16\x1a*> 10.2.0.0/16\r\n",
       "ROUTES.TX_", "ROUTES.TXT", "10.0.0.0/8\r\n10.1.0.0/16\r\n", "10.0.0.0/8\r\n10.1.0.0/16\r\n",
       0},
      {"ROUTES.TXT", "ROUTES.TXT", "*> 10.0.0.0/8\n*> 10.1.0.0/16\n", "ROUTES.TX_", "ROUTES.TXT",
       "10.0.0.0/8*>\r\n", "10.0.0.0/8*>\r\n", 0},
      {"ROUTES.TXT", "ROUTES.TXT", "\"*> 10.0.0.0/8  x\"  \r\n\"ab\r\ncdef\",*> 10.9.0.0/16\r\n",
       "ROUTES.TX_", "ROUTES.TXT", "10.0.0.0/8\r\n\r\ncdef\r\n10.9.0.0/16\r\n",
       "10.0.0.0/8\r\n\ncdef\r\n10.9.0.0/16\r\n", 0},
      {"ROUTES.TXT", "ROUTES.TXT", "*> 10.4.0.0/16  192.0.2.1  {100,200} i\r\n,,\r\n", "ROUTES.TX_",
       "ROUTES.TXT", "10.4.0.0/16\r\n}\r\n\r\n\r\n\r\n", "10.4.0.0/16\r\n}\r\n", 0},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    folder.write(c.name, c.table);
    const RunResult run = run_routecut(folder.path(), c.reply + "\r");
    EXPECT_EQ(run.exit_code, c.exit_code) << c.reply << " " << c.table;
    EXPECT_EQ(run.standard_output, prompt_line(c.reply) + c.shown) << c.table;
    EXPECT_EQ(folder.files(),
              (std::map<std::string, std::string>{{c.backup, c.table}, {c.prefix_list, c.written}}))
        << c.table;
  }
}

TEST(RoutecutEndToEnd, BlanksAfterTheLastLineEndStopWithInputPastEndOfFile) {
  ScratchFolder folder;
  folder.write("ROUTES.TXT", "*> 10.0.0.0/8\r\n   ");
  const RunResult run = run_routecut(folder.path(), "ROUTES.TXT\r");
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(run.standard_output, prompt_line("ROUTES.TXT") + "10.0.0.0/8\r\n" +
                                     report("Input past end of file", "0108"));
  EXPECT_EQ(folder.read("ROUTES.TXT"), "10.0.0.0/8\r\n");
  EXPECT_EQ(folder.read("ROUTES.TX_"), "*> 10.0.0.0/8\r\n   ");
}

TEST(RoutecutEndToEnd, LongItemsComeBackWholeUntilTheStoreIsFull) {
  const std::string item256 = "*> " + std::string(253, 'x');
  ScratchFolder folder;
  folder.write("ROUTES.TXT", item256 + "\r\n");
  RunResult run = run_routecut(folder.path(), "ROUTES.TXT\r");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(folder.read("ROUTES.TXT"), std::string(253, 'x') + "\r\n");

  // An item the store cannot hold beside its partial copies.
  ScratchFolder full;
  full.write("ROUTES.TXT", "*> 10.0.0.0/8\r\n*> " + std::string(32000, 'y') + "\r\n");
  run = run_routecut(full.path(), "ROUTES.TXT\r");
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(run.standard_output,
            prompt_line("ROUTES.TXT") + "10.0.0.0/8\r\n" + report("Out of string space", "0108"));
  EXPECT_EQ(full.read("ROUTES.TXT"), "10.0.0.0/8\r\n");
}

TEST(RoutecutEndToEnd, RepliesAreReadByteByByte) {
  ScratchFolder folder;
  folder.write("ROUTES.TXT", "*> 10.0.0.0/8\r\n");
  // The LF after the CR of a reply is never read; a refused reply is asked again.
  RunResult run = run_routecut(folder.path(), "A,B\r\nROUTES.TXT\r\n");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.standard_output, kNotices + kPrompt + "A,B\r\n\r\nRedo from start\r\n" + kPrompt +
                                     "ROUTES.TXT\r\n10.0.0.0/8\r\n");

  ScratchFolder empty;
  run = run_routecut(empty.path(), "");
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(run.standard_output, kNotices + kPrompt + report("Input past end of file", "0063"));
}

// Small listings in the layout of each router family, kept as a Unix machine
// saves them, with LF line ends.
const std::filesystem::path kListings =
    std::filesystem::path(ROUTECUT_SOURCE_DIR) / "src/startup/testdata/listings";

// The listing as `sed 's/$/\r/'` converts it: a CR before every LF.
std::string with_cr_lf(const std::string& listing) {
  std::string converted;
  for (char c : listing) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return converted;
}

bool has_line(const std::string& file, const std::string& line) {
  return ("\n" + file).find("\n" + line + "\r\n") != std::string::npos;
}

// The networks of each listing, and whether the column rule finds them: only
// where the status field is three characters wide does the network start at
// the fourth character.
struct Listing {
  std::string file;
  std::vector<std::string> networks;
  bool networks_come_through;
};

const std::vector<Listing>& listings() {
  static const std::vector<Listing> all = {
      {"ios-show_ip_bgp.txt",
       {"10.10.0.0/16", "10.20.0.0/16", "198.51.100.0/24", "172.16.0.0", "203.0.113.128/25"},
       true},
      {"iosxr-show_bgp.txt", {"0.0.0.0/0", "10.60.0.0/14", "10.64.0.0/12"}, true},
      {"nxos-show_ip_bgp.txt", {"10.70.0.1/32", "10.70.0.2/32", "10.70.8.0/21"}, true},
      {"ios-show_ip_bgp_rpki.txt", {"10.30.0.0/16", "10.40.0.0/16", "192.0.2.0/24"}, false},
      {"ios-show_ip_bgp_vpnv4.txt", {"10.50.1.0/24", "10.50.2.0/24"}, false},
      {"iosxe-show_bgp_ipv6_unicast.txt", {"2001:DB8:10::/48", "2001:DB8:20::/48"}, false},
      {"eos-show_ip_bgp.txt", {"10.80.1.0/24", "10.80.2.0/24"}, false},
      {"sros-show_router_bgp_routes_vpn-ipv4.txt", {"64570:5:10.90.0.0/16"}, false},
  };
  return all;
}

TEST(RoutecutEndToEnd, EveryListingInTheTestDataHasItsNetworksNamed) {
  std::set<std::string> present;
  std::transform(std::filesystem::directory_iterator(kListings),
                 std::filesystem::directory_iterator(), std::inserter(present, present.end()),
                 [](const std::filesystem::directory_entry& entry) {
                   return entry.path().filename().string();
                 });
  std::set<std::string> named;
  std::transform(listings().begin(), listings().end(), std::inserter(named, named.end()),
                 [](const Listing& listing) { return listing.file; });
  EXPECT_EQ(present, named);
}

// Converted to CR LF, every item of a listing is reduced by the column rule,
// header lines included.
TEST(RoutecutEndToEnd, ReducesRouterListingsConvertedToCrLf) {
  for (const Listing& listing : listings()) {
    const std::string raw = read_file(kListings / listing.file);
    ASSERT_FALSE(raw.empty()) << listing.file;
    const std::string table = with_cr_lf(raw);
    ScratchFolder folder;
    folder.write("ROUTES.TXT", table);
    const RunResult run = run_routecut(folder.path(), "ROUTES.TXT\r");
    const std::vector<std::string> results = plain_results(table);
    EXPECT_EQ(run.exit_code, 0) << listing.file;
    EXPECT_EQ(run.standard_output, prompt_line("ROUTES.TXT") + shown(results)) << listing.file;
    const std::string prefix_list = folder.read("ROUTES.TXT");
    EXPECT_EQ(prefix_list, written(results)) << listing.file;
    EXPECT_EQ(folder.read("ROUTES.TX_"), table) << listing.file;
    for (const std::string& network : listing.networks) {
      EXPECT_NE(raw.find(network), std::string::npos) << listing.file << " " << network;
      EXPECT_EQ(has_line(prefix_list, network), listing.networks_come_through)
          << listing.file << " " << network;
    }
  }
}

// Kept with LF line ends, a listing is one line: its items run from comma to
// comma across the lines, and no network comes through.
TEST(RoutecutEndToEnd, ListingsWithLfLineEndsGiveNoNetworks) {
  for (const Listing& listing : listings()) {
    const std::string raw = read_file(kListings / listing.file);
    ScratchFolder folder;
    folder.write("ROUTES.TXT", raw);
    const RunResult run = run_routecut(folder.path(), "ROUTES.TXT\r");
    EXPECT_EQ(run.exit_code, 0) << listing.file;
    const std::string prefix_list = folder.read("ROUTES.TXT");
    for (const std::string& network : listing.networks) {
      EXPECT_EQ(prefix_list.find(network), std::string::npos) << listing.file << " " << network;
    }
    EXPECT_EQ(folder.read("ROUTES.TX_"), raw) << listing.file;
  }

  // The first item ends at the first comma, its lines run together.
  const std::string raw = read_file(kListings / "ios-show_ip_bgp.txt");
  ScratchFolder folder;
  folder.write("ROUTES.TXT", raw);
  const RunResult run = run_routecut(folder.path(), "ROUTES.TXT\r");
  const std::string first = plain_results(raw).front();
  EXPECT_EQ(run.standard_output.substr(0, prompt_line("ROUTES.TXT").size() + first.size() + 2),
            prompt_line("ROUTES.TXT") + first + "\r\n");
}

}  // namespace
}  // namespace routecut::testing
