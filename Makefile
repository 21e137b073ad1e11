# Two commands for a newcomer: `make run` and `make test`. Both install what is missing first:
# `make run` only what building and running the app needs, and it builds Kivro (with what it runs) and
# kivro-mcp, no test;
# `make test` everything, and it builds every test and benchmark too.
BUILD     ?= build
BUILDTYPE ?= Release
JOBS      ?= $(shell nproc)
ARGS      ?=

.PHONY: all setup setup-run configure configure-app build build-app run test bench fuzz mcp-sdk-client format format-check clean

all: build

setup:
	@tools/setup.sh test

setup-run:
	@tools/setup.sh run

CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILDTYPE)

# Tests on, also in a build folder first made by `make run`.
configure: setup
	@grep -qs '^KIVRO_TESTS:BOOL=ON$$' $(BUILD)/CMakeCache.txt || $(CONFIGURE) -DKIVRO_TESTS=ON >/dev/null

# The app alone, tests off whatever else is installed: a machine with only some of the [test]
# packages must still build and run Kivro. A folder `make test` made keeps its tests.
configure-app: setup-run
	@test -f $(BUILD)/build.ninja || $(CONFIGURE) -DKIVRO_TESTS=OFF

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

build-app: configure-app
	@cmake --build $(BUILD) -j $(JOBS) --target Kivro kivro-mcp

run: build-app
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	    echo "make run: no DISPLAY; starting Kivro under xvfb-run" >&2; \
	    exec xvfb-run -a $(BUILD)/bin/Kivro $(ARGS); \
	else \
	    exec $(BUILD)/bin/Kivro $(ARGS); \
	fi

test: build
	@tools/test-session.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Every benchmark runs, whatever an earlier one missed; the misses are listed at the end.
bench: build
	@tools/run-benches.sh $(BUILD)

# libFuzzer targets (clang, address and undefined-behaviour sanitizers), each run for FUZZ_SECONDS.
# `make test` replays their corpus folders without libFuzzer. Every target runs even after one
# finds something; the crash files go to $(BUILD)-fuzz/artifacts/<Name>/ and the run fails at the
# end with the list of targets that found something. FUZZ_TARGETS="Redactor CaptureWindow" builds
# and runs just those (the names of tests/fuzz/<Name>Fuzz.cpp); empty means all of them.
FUZZ_SECONDS ?= 60
FUZZ_CLANG   ?= clang-16
FUZZ_TARGETS ?=
FUZZ_ALL      = $(patsubst tests/fuzz/%Fuzz.cpp,%,$(wildcard tests/fuzz/*Fuzz.cpp))
FUZZ_CHOSEN   = $(if $(strip $(FUZZ_TARGETS)),$(strip $(FUZZ_TARGETS)),$(FUZZ_ALL))
fuzz: setup
	@command -v $(FUZZ_CLANG) >/dev/null || { echo "make fuzz: $(FUZZ_CLANG) is needed" >&2; exit 1; }
	@unknown=""; for name in $(FUZZ_CHOSEN); do \
	    [ -f "tests/fuzz/$${name}Fuzz.cpp" ] || unknown="$$unknown $$name"; \
	done; \
	if [ -n "$$unknown" ]; then \
	    echo "make fuzz: no such target:$$unknown (there are: $(FUZZ_ALL))" >&2; exit 1; \
	fi
	@cmake -S tests/fuzz -B $(BUILD)-fuzz -G Ninja -DCMAKE_C_COMPILER=$(FUZZ_CLANG) \
	    -DCMAKE_CXX_COMPILER=$(subst clang,clang++,$(FUZZ_CLANG)) \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD)-fuzz -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_CHOSEN))
	@failed=""; for name in $(FUZZ_CHOSEN); do \
	    f=$(BUILD)-fuzz/fuzz_$$name; artifacts=$(BUILD)-fuzz/artifacts/$$name/; \
	    mkdir -p $(BUILD)-fuzz/corpus/$$name $$artifacts; \
	    echo "== $$f for $(FUZZ_SECONDS) s"; \
	    "$$f" -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -print_final_stats=1 \
	        -artifact_prefix=$$artifacts \
	        $(BUILD)-fuzz/corpus/$$name tests/fuzz/corpus/$$name || failed="$$failed $$name"; \
	done; \
	if [ -n "$$failed" ]; then \
	    echo "make fuzz: findings in:$$failed (crash files in $(BUILD)-fuzz/artifacts/)" >&2; exit 1; \
	fi; echo "make fuzz: no findings"

# The official MCP SDK client for the end-to-end test of kivro-mcp, fetched from the npm registry
# only when asked for (make test then runs it instead of skipping it).
mcp-sdk-client: configure
	@tests/e2e/MCP/sdk-client/install.sh tests/e2e/MCP/sdk-client $(BUILD)/mcp-sdk-client

# Formats every C++ file under version control with the repository's .clang-format;
# `make format-check` only reports the files that differ.
FORMAT_FILES = git ls-files -z -- '*.cpp' '*.h'
format:
	@command -v clang-format >/dev/null || tools/setup.sh test
	@$(FORMAT_FILES) | xargs -0 -r clang-format -i

format-check:
	@command -v clang-format >/dev/null || tools/setup.sh test
	@bad=$$($(FORMAT_FILES) | xargs -0 -r sh -c \
	    'for f; do clang-format --dry-run --Werror "$$f" >/dev/null 2>&1 || echo "$$f"; done' sh); \
	if [ -n "$$bad" ]; then echo "make format-check: not formatted (make format fixes them):" >&2; \
	    echo "$$bad" >&2; exit 1; fi

clean:
	rm -rf $(BUILD) $(BUILD)-fuzz
