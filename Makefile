# make run   installs what is missing, builds, and starts the system on loopback
# make test  installs what is missing, builds, and runs every test headless
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_GENERATOR ?= Ninja

# Let ccache share results between checkouts in different folders.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps configure build test run clean

all: build

deps:
	scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD_DIR)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD_DIR) -G "$(CMAKE_GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo; \
	fi

build: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS)

# Ends with a summary of the tests that did not run; OXU_NO_SKIP=1 (as CI runs
# it) makes any such test fail the run.
test: build
	scripts/run-tests $(BUILD_DIR) $(JOBS)

run: build
	BUILD_DIR=$(BUILD_DIR) scripts/run

clean:
	rm -rf $(BUILD_DIR)
