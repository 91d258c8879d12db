# The commands of the README:
#   make run      builds routecut alone and runs it on the sample table in a fresh scratch folder
#   make test     builds everything and runs every test, also under the sanitizers
#   make install  installs routecut, its manual page and its documents (PREFIX, DESTDIR)
#   make uninstall  removes what make install installed
#   make package  builds the Debian package
#   make arm64    cross-builds routecut for arm64 and its Debian package; make arm64-test runs
#                 the end-to-end tests against it through qemu-user
#   make windows-package  the Windows zip of the stripped routecut.exe, README and LICENSE
BUILD := build
SANITIZED := build-sanitize
BENCHMARKS := build-benchmarks
PACKAGE := build-package
SCRATCH := scratch
# Debian roots that .ci/run installs the packages in (made with debootstrap, kept between runs).
ROOTS := build-roots
CMAKE_FLAGS := -G Ninja -Wno-dev
JOBS := $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=
# Tests are built when GoogleTest is found; make test and make lint ask for them (ON).
TESTING ?=
TESTING_FLAG = $(if $(TESTING),-DROUTECUT_TESTING=$(TESTING))

.PHONY: all program run test test-tools build build-sanitized lint install uninstall package \
  build-tools bench micro-benchmarks fuzz clean windows windows-test windows-lint windows-package \
  arm64 arm64-test lint-tools package-tools

all: build

# A missing tool stops the goal with the Debian package that brings it:
# $(call need,TOOL,PACKAGE).
GOAL = make $(or $(MAKECMDGOALS),all)
need = @command -v $(1) >/dev/null || \
  { echo "$(GOAL) needs $(1) (Debian: apt-get install $(2))" >&2; exit 1; }

# What every build needs. A build folder whose configure never ended (no compiler yet, say)
# keeps what that configure found: its cache is dropped, so that the next one starts afresh.
build-tools:
	$(call need,cmake,cmake)
	$(call need,ninja,ninja-build)
	@command -v c++ >/dev/null || command -v g++ >/dev/null || command -v clang++ >/dev/null || \
	  { echo "$(GOAL) needs a C++20 compiler (Debian: apt-get install g++)" >&2; exit 1; }
	@for folder in $(BUILD) $(SANITIZED) $(PACKAGE) $(WINDOWS) $(ARM64) $(ARM64_TEST); do \
	  [ ! -f $$folder/CMakeCache.txt ] || [ -f $$folder/build.ninja ] || \
	    rm -rf $$folder/CMakeCache.txt $$folder/CMakeFiles; \
	done

# The program alone: CMake, Ninja and a C++20 compiler are all it needs.
program: build-tools
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) --target routecut

build: build-tools
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release $(TESTING_FLAG) >/dev/null
	cmake --build $(BUILD)

build-sanitized: build-tools
	cmake -S . -B $(SANITIZED) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DROUTECUT_SANITIZE=ON \
	  $(TESTING_FLAG) >/dev/null
	cmake --build $(SANITIZED)

run: program
	rm -rf $(SCRATCH) && mkdir -p $(SCRATCH)
	cp examples/ROUTES.TXT $(SCRATCH)/
	cd $(SCRATCH) && printf 'ROUTES.TXT\r' | ../$(BUILD)/routecut

# The terminal tests drive the program inside tmux; GoogleTest is checked when configuring.
test-tools:
	$(call need,tmux,tmux)

test lint: TESTING = ON
test: test-tools build build-sanitized
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(SANITIZED) && ctest --output-on-failure -j $(JOBS)

# clang-tidy and cppcheck on the project's code, through the sanitized build's compile
# commands (the release build's link-time optimisation flags are GCC's own). String operands
# convert implicitly by design, as values do in an expression.
lint: lint-tools build-sanitized
	! run-clang-tidy -p $(SANITIZED) -j $(JOBS) -quiet '$(CURDIR)/src/' 2>&1 | grep -E -A3 '(warning|error):'
	cppcheck --project=$(SANITIZED)/compile_commands.json --library=googletest \
	  --library=.cppcheck-typed-tests.cfg --quiet -j $(JOBS) \
	  --enable=warning,performance,portability,style --inline-suppr --error-exitcode=1 \
	  --suppress=missingIncludeSystem --suppress='noExplicitConstructor:*/string_value.h' -i /usr

lint-tools:
	$(call need,run-clang-tidy,clang-tidy)
	$(call need,cppcheck,cppcheck)

install: program
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes the files of the last make install (CMake's list of them, whose last line has no
# line end) and the documents' folder.
uninstall:
	@[ -f $(BUILD)/install_manifest.txt ] || \
	  { echo "make uninstall: no $(BUILD)/install_manifest.txt, nothing was installed from here" >&2; exit 1; }
	while read -r file || [ -n "$$file" ]; do rm -f "$(DESTDIR)$$file"; done < $(BUILD)/install_manifest.txt
	sed -n 's|/README.md$$||p' $(BUILD)/install_manifest.txt | \
	  while read -r folder; do rmdir "$(DESTDIR)$$folder" 2>/dev/null || true; done
	rm $(BUILD)/install_manifest.txt

# A build of its own, without the tests, so that the package holds the program alone.
# CPack finds the package's dependencies with file and dpkg-shlibdeps.
package: package-tools build-tools
	cmake -S . -B $(PACKAGE) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DROUTECUT_TESTING=OFF \
	  -DROUTECUT_DEBIAN_LAYOUT=ON >/dev/null
	cmake --build $(PACKAGE) --target routecut
	cd $(PACKAGE) && cpack
	cp $(PACKAGE)/routecut_*.deb .

package-tools:
	$(call need,file,file)
	$(call need,dpkg-shlibdeps,dpkg-dev)

# The arm64 program and its package, cross-built as make package builds its own; then the
# end-to-end tests of a native build run against it. The host runs arm64 programs through
# qemu-user when binfmt_misc knows them (.ci/run registers qemu-user-static's entry).
ARM64 := build-arm64
ARM64_TEST := build-arm64-test
arm64: package-tools build-tools
	$(call need,aarch64-linux-gnu-g++,g++-aarch64-linux-gnu)
	cmake -S . -B $(ARM64) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DROUTECUT_TESTING=OFF \
	  -DROUTECUT_DEBIAN_LAYOUT=ON -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake >/dev/null
	cmake --build $(ARM64) --target routecut
	cd $(ARM64) && cpack
	cp $(ARM64)/routecut_*_arm64.deb .

arm64-test: arm64 test-tools
	$(call need,qemu-aarch64-static,qemu-user-static)
	@grep -qx enabled /proc/sys/fs/binfmt_misc/qemu-aarch64 2>/dev/null || \
	  { echo "make arm64-test needs arm64 programs to run through qemu-user: register" \
	    "/usr/lib/binfmt.d/qemu-aarch64.conf in /proc/sys/fs/binfmt_misc/register (see .ci/run)" >&2; exit 1; }
	cmake -S . -B $(ARM64_TEST) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DROUTECUT_TESTING=ON \
	  -DROUTECUT_TESTED_BINARY=$(CURDIR)/$(ARM64)/routecut >/dev/null
	cmake --build $(ARM64_TEST) --target routecut_tests
	cd $(ARM64_TEST) && ctest --output-on-failure -j $(JOBS)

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
windows: build-tools
	$(call need,x86_64-w64-mingw32-g++-posix,g++-mingw-w64-x86-64-posix)
	@[ -f /usr/src/googletest/CMakeLists.txt ] || \
	  { echo "$(GOAL) needs GoogleTest's sources (Debian: apt-get install googletest)" >&2; exit 1; }
	cmake -S . -B $(WINDOWS) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DROUTECUT_LINUX_BINARY=$(CURDIR)/$(BUILD)/routecut >/dev/null
	cmake --build $(WINDOWS)

windows-test: test-tools build windows
	$(call need,wine,wine)
	cd $(WINDOWS) && ctest --output-on-failure

# routecut-<version>-win64.zip: one folder of that name with the stripped routecut.exe, the
# README and the licence.
VERSION = $(shell sed -n 's/^project.routecut VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
WINDOWS_PACKAGE = routecut-$(VERSION)-win64
windows-package: windows
	rm -rf $(WINDOWS)/$(WINDOWS_PACKAGE) $(WINDOWS)/$(WINDOWS_PACKAGE).zip
	mkdir $(WINDOWS)/$(WINDOWS_PACKAGE)
	x86_64-w64-mingw32-strip -o $(WINDOWS)/$(WINDOWS_PACKAGE)/routecut.exe $(WINDOWS)/routecut.exe
	cp README.md LICENSE $(WINDOWS)/$(WINDOWS_PACKAGE)/
	cd $(WINDOWS) && cmake -E tar cf $(WINDOWS_PACKAGE).zip --format=zip $(WINDOWS_PACKAGE)
	cp $(WINDOWS)/$(WINDOWS_PACKAGE).zip .

# clang-tidy on the Windows host, through the Windows build's compile commands, with
# MinGW-w64's C++ library and headers in place of the host's (clang keeps its own
# compiler headers, and passes over the warning options that only GCC knows, such as the
# frame check).
windows-lint: windows
	! run-clang-tidy -p $(WINDOWS) -j $(JOBS) -quiet -extra-arg=--target=x86_64-w64-mingw32 \
	  -extra-arg=-nostdinc++ -extra-arg=-Wno-ignored-optimization-argument \
	  -extra-arg=-Wno-unknown-warning-option \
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
	  $(ARM64) $(ARM64_TEST) $(ROOTS) routecut_*.deb routecut-*-win64.zip
