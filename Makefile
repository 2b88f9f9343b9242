# The two commands: `make run` starts Quorvel, `make test` runs every test.
# `make install` and `make deb` install it or package it for Debian.
# All of them install what is missing (scripts/install-deps.sh), configure and build.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build deps install deb clean

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run.sh $(BUILD)

test: build
	@scripts/test.sh $(BUILD)

install: build
	@cmake --install $(BUILD)

# A Debian package of the program in $(BUILD)/, for /usr.
deb: build
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
