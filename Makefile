# The front door: `make demo` and `make test` do all set-up on a fresh machine.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all build test i386 stick test-vm demo bench install clean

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

# The 32-bit x86 build in build-i386/, km7 linked statically so that it runs on any 32- or
# 64-bit Linux it is copied to; the whole suite runs there too.
I386_BUILD ?= build-i386
$(I386_BUILD)/CMakeCache.txt:
	@scripts/install-deps
	@scripts/install-deps --i386
	cmake -S . -B $(I386_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/i386.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo

i386: $(I386_BUILD)/CMakeCache.txt
	cmake --build $(I386_BUILD) -j $(JOBS)
	cd $(I386_BUILD) && ctest --output-on-failure -j $(JOBS)

# The rescue stick: build/km7-stick.img to write onto a USB stick, and build/km7-rescue.iso
# for a CD, both booting a PC into a system in memory with the static 32-bit km7.
stick: $(I386_BUILD)/CMakeCache.txt
	cmake --build $(I386_BUILD) -j $(JOBS) --target km7 km7-image
	@scripts/stick-image $(I386_BUILD) $(BUILD)

# build/km7 in emulated PCs, and build-i386/km7 in a 32-bit one: it runs only inside the
# guests, never on this machine.
test-vm: $(BUILD)/CMakeCache.txt $(I386_BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target km7 km7-image
	cmake --build $(I386_BUILD) -j $(JOBS) --target km7 km7-image
	@scripts/test-vm $(BUILD) $(I386_BUILD)

demo: build
	@scripts/demo $(BUILD)

# Release build of its own in build-bench/ with the benchmarks; never part of `make test`.
# The cost of a port cycle is set beside the build of PREVIOUS (a commit).
PREVIOUS ?= HEAD~1
bench:
	@scripts/bench build-bench $(PREVIOUS)

clean:
	rm -rf $(BUILD)
