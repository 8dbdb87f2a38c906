# Tarnel: every target installs what it needs, configures and builds first.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
SANITIZE ?= 0

ifeq ($(SANITIZE),1)
BUILD ?= build-sanitize
CMAKE_FLAGS += -DTARNEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
else
BUILD ?= build
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=RelWithDebInfo
endif

.PHONY: deps configure build run test bench fuzz snapshots clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/tarnel

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# make bench [BENCH_CORES=1] [BENCH_ARGS=...]: with BENCH_CORES, the benchmarks run pinned to
# that many processors (taskset), peers in the same run.
BENCH_CORES ?=
BENCH_PIN = $(if $(BENCH_CORES),taskset -c $(shell seq -s, 0 $$(( $(BENCH_CORES) - 1 ))),)
bench:
	@bash scripts/install-deps.sh libboost-graph-dev libgraphviz-dev
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTARNEL_BENCH=ON > /dev/null
	@cmake --build build-bench -j $(JOBS) --target tarnel_bench
	QT_QPA_PLATFORM=offscreen $(BENCH_PIN) build-bench/bench/tarnel_bench $(BENCH_ARGS)

# make fuzz SECONDS=60
SECONDS ?= 60
FUZZ ?= fuzz_read_web
fuzz:
	@bash scripts/install-deps.sh clang libclang-rt-14-dev
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DTARNEL_FUZZ=ON > /dev/null
	@cmake --build build-fuzz -j $(JOBS) --target $(FUZZ)
	mkdir -p build-fuzz/corpus-$(FUZZ)
	build-fuzz/fuzz/$(FUZZ) -max_total_time=$(SECONDS) build-fuzz/corpus-$(FUZZ) tests/data/fuzz_corpus

snapshots: build
	QT_QPA_PLATFORM=offscreen $(BUILD)/tarnel_snapshots $(BUILD)/snapshots

clean:
	rm -rf build build-sanitize build-bench build-fuzz
