# Two commands for a newcomer: `make run` and `make test`. Both install what is missing first.
BUILD     ?= build
BUILDTYPE ?= Release
JOBS      ?= $(shell nproc)

.PHONY: all setup configure build run test bench fuzz mcp-sdk-client clean

all: build

setup:
	@tools/setup.sh

$(BUILD)/build.ninja:
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILDTYPE)

configure: setup $(BUILD)/build.ninja

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	    echo "make run: no DISPLAY; starting Kivro under xvfb-run" >&2; \
	    exec xvfb-run -a $(BUILD)/bin/Kivro; \
	else \
	    exec $(BUILD)/bin/Kivro; \
	fi

test: build
	@tools/test-session.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bin/bench_*; do echo "== $$b"; "$$b" || exit 1; done

# libFuzzer targets (clang, address and undefined-behaviour sanitizers), each run for FUZZ_SECONDS.
# `make test` replays their corpus folders without libFuzzer.
FUZZ_SECONDS ?= 60
FUZZ_CLANG   ?= clang-16
fuzz: setup
	@command -v $(FUZZ_CLANG) >/dev/null || { echo "make fuzz: $(FUZZ_CLANG) is needed" >&2; exit 1; }
	@cmake -S tests/fuzz -B $(BUILD)-fuzz -G Ninja -DCMAKE_C_COMPILER=$(FUZZ_CLANG) \
	    -DCMAKE_CXX_COMPILER=$(subst clang,clang++,$(FUZZ_CLANG)) \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD)-fuzz -j $(JOBS)
	@for f in $(BUILD)-fuzz/fuzz_*; do \
	    name=$${f##*/fuzz_}; mkdir -p $(BUILD)-fuzz/corpus/$$name; \
	    echo "== $$f for $(FUZZ_SECONDS) s"; \
	    "$$f" -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -print_final_stats=1 \
	        $(BUILD)-fuzz/corpus/$$name tests/fuzz/corpus/$$name || exit 1; \
	done

# The official MCP SDK client for the end-to-end test of kivro-mcp, fetched from the npm registry
# only when asked for (make test then runs it instead of skipping it).
mcp-sdk-client: configure
	@tests/e2e/MCP/sdk-client/install.sh tests/e2e/MCP/sdk-client $(BUILD)/mcp-sdk-client

clean:
	rm -rf $(BUILD) $(BUILD)-fuzz
