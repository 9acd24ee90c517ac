# The front door: `make demo` and `make test` do all set-up on a fresh machine.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all build test test-vm demo bench install clean

all: build

$(BUILD)/CMakeCache.txt:
	@scripts/install-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# km7 to PREFIX/sbin, km7-sim and km7-image to PREFIX/bin, their man pages to PREFIX/share/man,
# the guides to PREFIX/share/doc/km7; everything under DESTDIR when it is given.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# build/km7 in emulated PCs: it runs only inside the guests, never on this machine.
test-vm: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target km7 km7-image
	@scripts/test-vm $(BUILD)

demo: build
	@scripts/demo $(BUILD)

# Release build of its own in build-bench/ with the benchmarks; never part of `make test`.
bench:
	@scripts/bench build-bench

clean:
	rm -rf $(BUILD)
