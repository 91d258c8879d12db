// Writes a router BGP table listing of a given size to standard output.
//
// The listing looks like a full Internet table as a router prints it for both address families: a
// block per family with its own header lines and column headings, route lines with three status
// columns and the network from column 4, multipath continuation lines with a blank network column,
// networks and next hops too long for their column wrapped onto a line of their own, classful
// networks shown without a length, AS sets with commas, IPv4 and IPv6. Every line ends with CR LF.
//
// The output depends only on --routes and --seed: the same pair gives the same bytes on every run
// and every machine (the generator uses its own pseudo-random sequence, no library distribution).
//
//   generate_table --routes 1000000 --seed 1 > ROUTES.TXT

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace routecut::bench {
namespace {

// splitmix64: small, fast, and the same sequence everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // A number below bound (bound > 0); the tiny bias of the modulo does not matter here.
  std::uint64_t below(std::uint64_t bound) { return next() % bound; }
  // True with the given chance in parts per ten thousand.
  bool chance(std::uint64_t per_ten_thousand) { return below(10000) < per_ten_thousand; }

 private:
  std::uint64_t state_;
};

struct Weighted {
  int value;
  int weight;
};

// Prefix lengths with their weights, roughly as in a full table.
constexpr std::array kIpv4Lengths{
    Weighted{24, 590}, Weighted{22, 110}, Weighted{23, 95}, Weighted{21, 45}, Weighted{20, 45},
    Weighted{19, 30},  Weighted{16, 25},  Weighted{18, 15}, Weighted{17, 12}, Weighted{15, 4},
    Weighted{14, 3},   Weighted{13, 2},   Weighted{12, 1},  Weighted{25, 3},  Weighted{27, 2},
    Weighted{28, 2},   Weighted{29, 2},   Weighted{30, 1},  Weighted{32, 3},  Weighted{8, 1},
    Weighted{11, 1},   Weighted{10, 1}};
constexpr std::array kIpv6Lengths{
    Weighted{48, 520}, Weighted{32, 95}, Weighted{44, 60}, Weighted{40, 50}, Weighted{36, 35},
    Weighted{46, 25},  Weighted{47, 20}, Weighted{29, 15}, Weighted{33, 12}, Weighted{34, 10},
    Weighted{35, 8},   Weighted{42, 12}, Weighted{45, 10}, Weighted{64, 6},  Weighted{56, 8},
    Weighted{28, 5},   Weighted{30, 4},  Weighted{128, 5}};

template <std::size_t N>
int pick(Random& random, const std::array<Weighted, N>& table) {
  int total = 0;
  for (const Weighted& entry : table) total += entry.weight;
  int r = static_cast<int>(random.below(static_cast<std::uint64_t>(total)));
  for (const Weighted& entry : table) {
    if (r < entry.weight) return entry.value;
    r -= entry.weight;
  }
  return table.back().value;
}

// Share of the routes that are IPv6, in percent (a full table has about one in six).
constexpr std::uint64_t kIpv6Percent = 17;

constexpr std::array<std::string_view, 4> kHeaderLines{
    "Status codes: s suppressed, d damped, h history, * valid, > best, i - internal,",
    "              r RIB-failure, S Stale, m multipath, b backup-path, f RT-Filter,",
    "              x best-external, a additional-path, c RIB-compressed,",
    "Origin codes: i - IGP, e - EGP, ? - incomplete"};
constexpr std::string_view kColumnHeadings =
    "   Network          Next Hop            Metric LocPrf Weight Path";

constexpr std::size_t kStatusWidth = 3;     // columns 1 to 3
constexpr std::size_t kNetworkWidth = 17;   // columns 4 to 20
constexpr std::size_t kNextHopWidth = 16;   // columns 21 to 36
constexpr std::size_t kMetricWidth = 10;    // right-aligned, up to column 46
constexpr std::size_t kLocalPrefWidth = 7;  // up to column 53
constexpr std::size_t kWeightWidth = 7;     // up to column 60, then a blank and the path

constexpr std::array kTransitAses{3257U, 1273U, 6453U, 6762U, 7018U, 9002U, 12956U};

// The listing is built here and written out in large blocks.
class Output {
 public:
  ~Output() { flush(); }
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void text(std::string_view part) { buffer_.append(part); }
  void number(std::uint64_t value) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    buffer_.append(digits, result.ptr);
  }
  void hex(unsigned value) {
    char digits[8];
    auto result = std::to_chars(digits, digits + sizeof digits, value, 16);
    for (char* p = digits; p != result.ptr; ++p) {
      if (*p >= 'a') *p = static_cast<char>(*p - 'a' + 'A');
    }
    buffer_.append(digits, result.ptr);
  }
  void blanks(std::size_t count) { buffer_.append(count, ' '); }
  std::size_t column() const { return buffer_.size() - line_start_; }
  void pad_to(std::size_t column_count) {
    if (column() < column_count) blanks(column_count - column());
  }
  // Right-aligns a field of the given width that ends at the current column + width.
  void right(std::string_view field, std::size_t width) {
    if (field.size() < width) blanks(width - field.size());
    text(field);
  }
  void end_line() {
    buffer_.append("\r\n");
    line_start_ = buffer_.size();
    if (buffer_.size() >= kFlushSize) flush();
  }
  void line(std::string_view whole) {
    text(whole);
    end_line();
  }
  void flush() {
    if (!buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size()) {
      std::perror("generate_table: write");
      std::exit(1);
    }
    buffer_.clear();
    line_start_ = 0;
  }

 private:
  static constexpr std::size_t kFlushSize = 1 << 20;
  std::string buffer_;
  std::size_t line_start_ = 0;
};

struct Ipv6Address {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  auto operator<=>(const Ipv6Address&) const = default;
};

struct Ipv4Network {
  std::uint32_t address;
  int length;
  auto operator<=>(const Ipv4Network&) const = default;
};

struct Ipv6Network {
  Ipv6Address address;
  int length;
  auto operator<=>(const Ipv6Network&) const = default;
};

// Draws networks until there are count distinct ones, and returns them sorted, as a router lists
// them.
template <typename Network, typename Draw>
std::vector<Network> distinct_sorted(std::size_t count, Draw draw) {
  std::vector<Network> networks;
  networks.reserve(count);
  while (networks.size() < count) {
    while (networks.size() < count) networks.push_back(draw());
    std::sort(networks.begin(), networks.end());
    networks.erase(std::unique(networks.begin(), networks.end()), networks.end());
  }
  return networks;
}

std::vector<Ipv4Network> ipv4_networks(Random& random, std::size_t count) {
  return distinct_sorted<Ipv4Network>(count, [&random] {
    const int length = pick(random, kIpv4Lengths);
    // A first octet in the unicast range, away from 0, 10, 127 and multicast.
    std::uint32_t first;
    do {
      first = 1 + static_cast<std::uint32_t>(random.below(223));
    } while (first == 10 || first == 127);
    std::uint32_t address = (first << 24) | static_cast<std::uint32_t>(random.next() & 0xFFFFFF);
    address &= static_cast<std::uint32_t>(0xFFFFFFFFULL << (32 - length));
    return Ipv4Network{address, length};
  });
}

// A first group of the blocks that the registries hand out.
std::uint64_t ipv6_first_group(Random& random) {
  constexpr std::array<std::uint64_t, 7> kBases{0x2001, 0x2400, 0x2600, 0x2800,
                                                0x2A00, 0x2A10, 0x2C0F};
  const std::uint64_t base = kBases[random.below(kBases.size())];
  if (base == 0x2001 || base == 0x2C0F) return base;
  return base + random.below(16);
}

Ipv6Address mask(Ipv6Address address, int length) {
  if (length <= 64) {
    address.low = 0;
    address.high &= length == 0 ? 0 : ~0ULL << (64 - length);
  } else if (length < 128) {
    address.low &= ~0ULL << (128 - length);
  }
  return address;
}

std::vector<Ipv6Network> ipv6_networks(Random& random, std::size_t count) {
  // Longer networks cluster under a few thousand allocations of /32 or so.
  std::vector<std::uint64_t> blocks(std::max<std::size_t>(16, count / 40));
  for (std::uint64_t& block : blocks) {
    block = (ipv6_first_group(random) << 48) | ((random.next() & 0xFFFF) << 32);
  }
  return distinct_sorted<Ipv6Network>(count, [&random, &blocks] {
    const int length = pick(random, kIpv6Lengths);
    Ipv6Address address;
    if (length > 32) {
      address.high = blocks[random.below(blocks.size())] | (random.next() & 0xFFFFFFFF);
      address.low = random.next();
    } else {
      address.high = (ipv6_first_group(random) << 48) | ((random.next() & 0xFFFF) << 32);
    }
    return Ipv6Network{mask(address, length), length};
  });
}

std::string ipv4_text(std::uint32_t address) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    text += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) text += '.';
  }
  return text;
}

// The router leaves out the length of a classful network.
std::string ipv4_network_text(const Ipv4Network& network) {
  const std::uint32_t first = network.address >> 24;
  const int classful = first < 128 ? 8 : first < 192 ? 16 : first < 224 ? 24 : -1;
  std::string text = ipv4_text(network.address);
  if (network.length != classful) text += "/" + std::to_string(network.length);
  return text;
}

// Upper-case text form with the longest run of two or more zero groups written as "::".
std::string ipv6_text(const Ipv6Address& address) {
  std::array<unsigned, 8> groups{};
  for (int i = 0; i < 4; ++i) {
    groups[i] = static_cast<unsigned>((address.high >> (48 - 16 * i)) & 0xFFFF);
    groups[4 + i] = static_cast<unsigned>((address.low >> (48 - 16 * i)) & 0xFFFF);
  }
  int best_start = -1;
  int best_length = 1;
  for (int i = 0; i < 8;) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    int end = i;
    while (end < 8 && groups[end] == 0) ++end;
    if (end - i > best_length) {
      best_start = i;
      best_length = end - i;
    }
    i = end;
  }
  std::string text;
  char digits[8];
  auto append_group = [&](int i) {
    const int size = std::snprintf(digits, sizeof digits, "%X", groups[i]);
    text.append(digits, static_cast<std::size_t>(size));
  };
  for (int i = 0; i < 8; ++i) {
    if (i == best_start) {
      text += "::";
      i += best_length - 1;
      continue;
    }
    if (i != 0 && i != best_start + best_length) text += ':';
    append_group(i);
  }
  return text;
}

struct Peer {
  std::string next_hop;
  unsigned as_number;
  bool internal;
};

constexpr std::size_t kPeerCount = 6;

// The neighbours that the paths come from; the last one is internal and its paths come in through
// AS 3356.
std::vector<Peer> peers(Random& random, bool ipv6) {
  constexpr std::array<unsigned, kPeerCount> kAses{174, 1299, 3356, 2914, 6939, 3356};
  std::vector<Peer> list;
  for (std::size_t index = 0; index < kPeerCount; ++index) {
    std::string hop;
    const bool internal = index == kPeerCount - 1;
    if (!ipv6) {
      hop = internal ? "10.66.166.7" : "198.51.100." + std::to_string(1 + 4 * index);
    } else if (index % 2 == 0) {
      hop = ipv6_text(Ipv6Address{0x20010DB800000000ULL | ((0x100 + index) << 16), 1 + index});
    } else {
      // Link-local next hops are longer than their column.
      const std::uint64_t low = 0x000000FFFE000000ULL | (random.next() & 0xFFFFFF) |
                                ((random.next() & 0xFFFFFF) << 40) | (0x02ULL << 56);
      hop = ipv6_text(Ipv6Address{0xFE80000000000000ULL, low});
    }
    list.push_back(Peer{hop, kAses[index], internal});
  }
  return list;
}

unsigned origin_as(Random& random) {
  if (random.chance(2500)) return 196608 + static_cast<unsigned>(random.below(1U << 18));
  return 1 + static_cast<unsigned>(random.below(64495));
}

// An AS path: the first hop, transit ASes, the origin, sometimes prepends or an AS set, and the
// origin code.
void as_path(Random& random, Output& out, unsigned first_as, unsigned origin) {
  unsigned last = first_as;
  out.number(first_as);
  const auto add = [&](unsigned as_number) {
    out.text(" ");
    out.number(as_number);
    last = as_number;
  };
  for (std::uint64_t n = random.below(4); n > 0; --n) {
    const unsigned transit = kTransitAses[random.below(kTransitAses.size())];
    if (transit != last) add(transit);
  }
  if (origin != last) add(origin);
  if (random.chance(800)) {
    for (std::uint64_t n = 1 + random.below(4); n > 0; --n) add(origin);
  }
  if (random.chance(40)) {
    std::vector<unsigned> members;
    for (std::uint64_t n = 2 + random.below(4); n > 0; --n) {
      members.push_back(64496 + static_cast<unsigned>(random.below(256)));
    }
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    out.text(" {");
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i != 0) out.text(",");
      out.number(members[i]);
    }
    out.text("}");
  }
  out.text(random.chance(8500) ? " i" : " ?");
}

// One path line in the router's fixed columns; a network or next hop that fills its column is
// followed by a line end and the rest starts in the next column on a new line.
void path_line(Random& random, Output& out, std::string_view status, std::string_view network,
               const Peer& peer, unsigned origin, bool local) {
  out.text(status);
  out.text(network);
  if (network.size() >= kNetworkWidth) out.end_line();
  out.pad_to(kStatusWidth + kNetworkWidth);
  out.text(peer.next_hop);
  if (peer.next_hop.size() >= kNextHopWidth) out.end_line();
  out.pad_to(kStatusWidth + kNetworkWidth + kNextHopWidth);
  std::string metric;
  if (local || random.chance(3000)) metric = std::to_string(local ? 0 : random.below(1024));
  out.right(metric, kMetricWidth);
  out.right(peer.internal ? "100" : "", kLocalPrefWidth);
  out.right(local ? "32768" : "0", kWeightWidth);
  out.text(" ");
  if (local) {
    out.text("i");
  } else {
    as_path(random, out, peer.as_number, origin);
  }
  out.end_line();
}

// The path lines of one network: the best path and any others, each other on a continuation line
// with a blank network column.
void route_lines(Random& random, Output& out, const std::vector<Peer>& neighbours,
                 std::string_view network, bool ipv6) {
  if (random.chance(20)) {
    // A network of this router itself.
    const Peer self{ipv6 ? "::" : "0.0.0.0", 0, false};
    path_line(random, out, "*> ", network, self, 0, true);
    return;
  }
  std::size_t extra = 0;
  const std::uint64_t r = random.below(100);
  if (r < 14) {
    extra = 1;
  } else if (r < 18) {
    extra = 2 + random.below(2);
  }
  // The first 1 + extra neighbours of a partial shuffle.
  std::array<std::size_t, kPeerCount> order{};
  for (std::size_t i = 0; i < kPeerCount; ++i) order[i] = i;
  for (std::size_t i = 0; i <= extra; ++i) {
    std::swap(order[i], order[i + random.below(kPeerCount - i)]);
  }
  const std::size_t best = random.below(extra + 1);
  const bool multipath = extra > 0 && random.chance(3000);
  const unsigned origin = origin_as(random);
  for (std::size_t i = 0; i <= extra; ++i) {
    const Peer& peer = neighbours[order[i]];
    char status[4] = {'*', i == best ? '>' : multipath ? 'm' : ' ', peer.internal ? 'i' : ' ', 0};
    if (peer.internal && random.chance(100)) status[0] = 'r';
    path_line(random, out, status, i == 0 ? network : "", peer, origin, false);
  }
}

void header(Output& out, std::string_view family, std::uint64_t table_version) {
  out.text("For address family: ");
  out.text(family);
  out.line(" Unicast");
  out.end_line();
  out.text("BGP table version is ");
  out.number(table_version);
  out.line(", local router ID is 192.0.2.1");
  for (std::string_view line : kHeaderLines) out.line(line);
  out.end_line();
  out.line(kColumnHeadings);
}

[[noreturn]] void usage() {
  std::fputs("usage: generate_table --routes N [--seed S] > FILE\n", stderr);
  std::exit(2);
}

std::uint64_t number_argument(const char* text) {
  std::uint64_t value = 0;
  const char* end = text + std::strlen(text);
  auto result = std::from_chars(text, end, value);
  if (result.ec != std::errc{} || result.ptr != end) usage();
  return value;
}

int run(int argc, char** argv) {
  std::uint64_t routes = 0;
  std::uint64_t seed = 1;
  bool have_routes = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (i + 1 >= argc) usage();
    if (option == "--routes") {
      routes = number_argument(argv[++i]);
      have_routes = true;
    } else if (option == "--seed") {
      seed = number_argument(argv[++i]);
    } else {
      usage();
    }
  }
  if (!have_routes) usage();

  Random random(seed);
  const std::size_t ipv6_count = routes * kIpv6Percent / 100;
  const std::size_t ipv4_count = routes - ipv6_count;
  const std::uint64_t table_version = 10'000'000 + random.below(1U << 24);
  Output out;

  header(out, "IPv4", table_version);
  const std::vector<Peer> ipv4_peers = peers(random, false);
  for (const Ipv4Network& network : ipv4_networks(random, ipv4_count)) {
    route_lines(random, out, ipv4_peers, ipv4_network_text(network), false);
  }
  out.end_line();

  header(out, "IPv6", table_version);
  const std::vector<Peer> ipv6_peers = peers(random, true);
  for (const Ipv6Network& network : ipv6_networks(random, ipv6_count)) {
    route_lines(random, out, ipv6_peers,
                ipv6_text(network.address) + "/" + std::to_string(network.length), true);
  }
  out.end_line();
  out.flush();
  if (std::fflush(stdout) != 0) {
    std::perror("generate_table: write");
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace routecut::bench

int main(int argc, char** argv) {
  return routecut::bench::run(argc, argv);
}
