# The two commands of the README:
#   make run    builds routecut and runs it on the sample table in a fresh scratch folder
#   make test   builds everything and runs every test, also under the sanitizers
BUILD := build
SANITIZED := build-sanitize
BENCHMARKS := build-benchmarks
SCRATCH := scratch
CMAKE_FLAGS := -G Ninja -Wno-dev
JOBS := $(shell nproc)

.PHONY: all run test build build-sanitized bench micro-benchmarks clean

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

# Timings against the one-liners on a generated full table (see bench/README.md).
bench:
	bench/run.sh

# The micro-benchmarks of the per-item path and of screen output (Google Benchmark).
micro-benchmarks:
	cmake -S . -B $(BENCHMARKS) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DROUTECUT_BENCHMARKS=ON >/dev/null
	cmake --build $(BENCHMARKS) --target routecut_benchmarks
	$(BENCHMARKS)/routecut_benchmarks

clean:
	rm -rf $(BUILD) $(SANITIZED) $(BENCHMARKS) $(SCRATCH)
