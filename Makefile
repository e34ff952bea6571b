# make run         installs what is missing, builds the programs (no tests or
#                  benchmarks) and starts the system on loopback
# make run-second  starts a second client from a program folder of its own
# make test        installs what is missing, builds everything, and runs every test headless
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_GENERATOR ?= Ninja

# Let ccache share results between checkouts in different folders.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps configure build programs test run run-second clean

all: build

deps:
	scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD_DIR)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD_DIR) -G "$(CMAKE_GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo; \
	fi

build: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS)

# Only what lands in the program folder: the programs, their libraries and data.
programs: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS) --target oxu_programs

# Ends with a summary of the tests that did not run; OXU_NO_SKIP=1 (as CI runs
# it) makes any such test fail the run.
test: build
	scripts/run-tests $(BUILD_DIR) $(JOBS)

run: programs
	BUILD_DIR=$(BUILD_DIR) scripts/run

# Beside a running `make run`: brings the programs up to date when the build
# folder exists, then starts the client (without installing anything).
run-second:
	@if [ -f $(BUILD_DIR)/CMakeCache.txt ]; then \
	  cmake --build $(BUILD_DIR) --parallel $(JOBS) --target oxu_programs; \
	fi
	BUILD_DIR=$(BUILD_DIR) scripts/second-client

clean:
	rm -rf $(BUILD_DIR)
