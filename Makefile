# The two commands: `make run` builds the program and starts it, `make test`
# builds everything (tests, benchmarks, the clang fuzz build) and runs every test.
# `make install` and `make deb` build the program and install it or package it for Debian.
# All of them install what is missing (scripts/install-deps.sh) and configure first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build program configure deps install deb clean

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# The program, its manual page and what run.sh needs.
program: configure
	@cmake --build $(BUILD) -j $(JOBS) --target program

# Everything: the program, the tests, the fuzz targets and the benchmarks.
build: configure
	@cmake --build $(BUILD) -j $(JOBS) --target all bench

run: program
	@scripts/run.sh $(BUILD)

test: build
	@scripts/test.sh $(BUILD)

install: program
	@cmake --install $(BUILD)

# A Debian package of the program in $(BUILD)/, for /usr.
deb: program
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
