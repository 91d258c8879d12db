# The two commands of the README:
#   make run    builds routecut and runs it on the sample table in a fresh scratch folder
#   make test   builds everything and runs every test, also under the sanitizers
BUILD := build
SANITIZED := build-sanitize
SCRATCH := scratch
CMAKE_FLAGS := -G Ninja -Wno-dev
JOBS := $(shell nproc)

.PHONY: all run test build build-sanitized bench clean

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

clean:
	rm -rf $(BUILD) $(SANITIZED) $(SCRATCH)
