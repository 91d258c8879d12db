# The commands of the README:
#   make run      builds routecut alone and runs it on the sample table in a fresh scratch folder
#   make test     builds everything and runs every test, also under the sanitizers
#   make install  installs routecut, its manual page and its documents (PREFIX, DESTDIR)
#   make package  builds the Debian package
BUILD := build
SANITIZED := build-sanitize
BENCHMARKS := build-benchmarks
PACKAGE := build-package
SCRATCH := scratch
CMAKE_FLAGS := -G Ninja -Wno-dev
JOBS := $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=
# Tests are built when GoogleTest is found; make test and make lint ask for them (ON).
TESTING ?=
TESTING_FLAG = $(if $(TESTING),-DROUTECUT_TESTING=$(TESTING))

.PHONY: all program run test test-tools build build-sanitized lint install package bench \
  micro-benchmarks fuzz clean windows windows-test windows-lint

all: build

# The program alone: CMake, Ninja and a C++20 compiler are all it needs.
program:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) --target routecut

build:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release $(TESTING_FLAG) >/dev/null
	cmake --build $(BUILD)

build-sanitized:
	cmake -S . -B $(SANITIZED) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DROUTECUT_SANITIZE=ON \
	  $(TESTING_FLAG) >/dev/null
	cmake --build $(SANITIZED)

run: program
	rm -rf $(SCRATCH) && mkdir -p $(SCRATCH)
	cp examples/ROUTES.TXT $(SCRATCH)/
	cd $(SCRATCH) && printf 'ROUTES.TXT\r' | ../$(BUILD)/routecut

# The terminal tests drive the program inside tmux; GoogleTest is checked when configuring.
test-tools:
	@command -v tmux >/dev/null || { echo "make test needs tmux (Debian: apt-get install tmux)" >&2; exit 1; }

test lint: TESTING = ON
test: test-tools build build-sanitized
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(SANITIZED) && ctest --output-on-failure -j $(JOBS)

# clang-tidy and cppcheck on the project's code, through the sanitized build's compile
# commands (the release build's link-time optimisation flags are GCC's own). String operands
# convert implicitly by design, as values do in an expression.
lint: build-sanitized
	! run-clang-tidy -p $(SANITIZED) -j $(JOBS) -quiet '$(CURDIR)/src/' 2>&1 | grep -E -A3 '(warning|error):'
	cppcheck --project=$(SANITIZED)/compile_commands.json --library=googletest --quiet -j $(JOBS) \
	  --enable=warning,performance,portability,style --inline-suppr --error-exitcode=1 \
	  --suppress=missingIncludeSystem --suppress='noExplicitConstructor:*/string_value.h' -i /usr

install: program
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A build of its own, without the tests, so that the package holds the program alone.
# CPack finds the package's dependencies with file and dpkg-shlibdeps.
package:
	@command -v file >/dev/null || { echo "make package needs file (Debian: apt-get install file)" >&2; exit 1; }
	@command -v dpkg-shlibdeps >/dev/null || \
	  { echo "make package needs dpkg-shlibdeps (Debian: apt-get install dpkg-dev)" >&2; exit 1; }
	cmake -S . -B $(PACKAGE) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DROUTECUT_TESTING=OFF \
	  -DROUTECUT_DEBIAN_LAYOUT=ON >/dev/null
	cmake --build $(PACKAGE) --target routecut
	cd $(PACKAGE) && cpack
	cp $(PACKAGE)/routecut_*.deb .

# Timings against the one-liners on a generated full table (see bench/README.md).
bench:
	bench/run.sh

# The micro-benchmarks of the per-item path and of screen output (Google Benchmark).
micro-benchmarks:
	cmake -S . -B $(BENCHMARKS) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DROUTECUT_BENCHMARKS=ON >/dev/null
	cmake --build $(BENCHMARKS) --target routecut_benchmarks
	$(BENCHMARKS)/routecut_benchmarks

# routecut.exe for Windows, cross-built with MinGW-w64, and its tests under Wine:
# the Windows host's own tests and routecut.exe run beside the Linux build.
WINDOWS := build-windows
windows:
	cmake -S . -B $(WINDOWS) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DROUTECUT_LINUX_BINARY=$(CURDIR)/$(BUILD)/routecut >/dev/null
	cmake --build $(WINDOWS)

windows-test: build windows
	cd $(WINDOWS) && ctest --output-on-failure

# clang-tidy on the Windows host, through the Windows build's compile commands, with
# MinGW-w64's C++ library and headers in place of the host's (clang keeps its own
# compiler headers).
windows-lint: windows
	! run-clang-tidy -p $(WINDOWS) -j $(JOBS) -quiet -extra-arg=--target=x86_64-w64-mingw32 \
	  -extra-arg=-nostdinc++ -extra-arg=-Wno-ignored-optimization-argument \
	  $$(echo | x86_64-w64-mingw32-g++-posix -std=c++20 -xc++ -E -v - 2>&1 | \
	     sed -n '/search starts here/,/End of search/p' | grep -E '/(c\+\+|include)' | \
	     grep -v -E '/include(-fixed)?$$' | sed 's|^ *|-extra-arg=-isystem|') \
	  -extra-arg=-isystem/usr/x86_64-w64-mingw32/include \
	  '$(CURDIR)/src/platform/windows/' 2>&1 | grep -E -A3 '(warning|error):'

# The libFuzzer harnesses of fuzz/, each run FUZZ_SECONDS on one core from its
# seed corpus; what they add to the corpus stays in $(FUZZING) (see fuzz/README.md).
FUZZING := build-fuzz
FUZZ_SECONDS := 60
FUZZ_TARGETS := whole_run name_rules table_reading line_editor terminal_keys host_file_io \
  host_folder_walk

fuzz:
	CXX=clang++ cmake -S . -B $(FUZZING) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROUTECUT_FUZZ=ON >/dev/null
	cmake --build $(FUZZING) --target fuzzers
	for target in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZING)/corpus/$$target && \
	  nice $(FUZZING)/fuzz/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	    -artifact_prefix=$(FUZZING)/ \
	    $(FUZZING)/corpus/$$target fuzz/corpus/$$target || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(SANITIZED) $(BENCHMARKS) $(PACKAGE) $(SCRATCH) $(WINDOWS) $(FUZZING) \
	  routecut_*.deb
