# The two commands of the README:
#   make run    builds routecut and runs it on the sample table in a fresh scratch folder
#   make test   builds everything and runs every test, also under the sanitizers
BUILD := build
SANITIZED := build-sanitize
BENCHMARKS := build-benchmarks
SCRATCH := scratch
CMAKE_FLAGS := -G Ninja -Wno-dev
JOBS := $(shell nproc)

.PHONY: all run test build build-sanitized lint bench micro-benchmarks fuzz clean

all: build

build:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD)

build-sanitized:
	cmake -S . -B $(SANITIZED) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DROUTECUT_SANITIZE=ON >/dev/null
	cmake --build $(SANITIZED)

run: build
	rm -rf $(SCRATCH) && mkdir -p $(SCRATCH)
	cp examples/ROUTES.TXT $(SCRATCH)/
	cd $(SCRATCH) && printf 'ROUTES.TXT\r' | ../$(BUILD)/routecut

test: build build-sanitized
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

# Timings against the one-liners on a generated full table (see bench/README.md).
bench:
	bench/run.sh

# The micro-benchmarks of the per-item path and of screen output (Google Benchmark).
micro-benchmarks:
	cmake -S . -B $(BENCHMARKS) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DROUTECUT_BENCHMARKS=ON >/dev/null
	cmake --build $(BENCHMARKS) --target routecut_benchmarks
	$(BENCHMARKS)/routecut_benchmarks

# The libFuzzer harnesses of fuzz/, each run FUZZ_SECONDS on one core from its
# seed corpus; what they add to the corpus stays in $(FUZZING) (see fuzz/README.md).
FUZZING := build-fuzz
FUZZ_SECONDS := 60
FUZZ_TARGETS := whole_run name_rules table_reading line_editor terminal_keys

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
	rm -rf $(BUILD) $(SANITIZED) $(BENCHMARKS) $(SCRATCH) $(FUZZING)
