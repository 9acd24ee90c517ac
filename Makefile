# The front door: `make demo` and `make test` do all set-up on a fresh machine.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build test test-vm demo bench clean

all: build

$(BUILD)/CMakeCache.txt:
	@scripts/install-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# build/km7 in emulated PCs: it runs only inside the guests, never on this machine.
test-vm: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target km7 km7-image
	@scripts/test-vm $(BUILD)

demo: build
	@scripts/demo $(BUILD)

# Release build of its own in build-bench/ with the benchmarks; never part of `make test`.
# The cost of a port cycle is set beside the build of PREVIOUS (a commit).
PREVIOUS ?= HEAD~1
bench:
	@scripts/bench build-bench $(PREVIOUS)

clean:
	rm -rf $(BUILD)
