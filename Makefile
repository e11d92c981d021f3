# Thin wrapper over the CMake presets.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: all setup build run test asan-test clang-build bench fuzz windows windows-test clean

all: build

setup:
	@scripts/setup.sh

build: setup
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

run: build
	./build/ulp

test: build
	ctest --preset default

asan-test: setup
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan

clang-build: setup
	cmake --preset clang >/dev/null
	cmake --build --preset clang -j $(JOBS)

bench: setup
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS)
	@for b in build-bench/bench/*_bench; do echo "== $$b"; $$b --benchmark_color=false; done

fuzz: setup
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	@for f in build-fuzz/fuzz/*_fuzz; do \
	  name=$$(basename $$f); mkdir -p build-fuzz/corpus/$$name; \
	  echo "== $$name for $(FUZZ_SECONDS) s"; \
	  seeds=; [ -d fuzz/corpus/$$name ] && seeds=fuzz/corpus/$$name; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -timeout=10 build-fuzz/corpus/$$name $$seeds || exit 1; \
	done

# The Windows program, cross-compiled: build-windows/ulp.exe.
windows: setup
	cmake --preset windows >/dev/null
	cmake --build --preset windows -j $(JOBS)

# Its tests under wine, with one wine server kept running for the whole run.
WINE_PREFIX = $(CURDIR)/build-windows/wineprefix
windows-test: windows
	cmake/wine-server.sh start $(WINE_PREFIX)
	ctest --preset windows; status=$$?; cmake/wine-server.sh stop $(WINE_PREFIX); exit $$status

clean:
	rm -rf build build-asan build-bench build-fuzz build-clang build-windows
