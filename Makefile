# Thin wrapper over the CMake presets (Ninja).
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local

# $(call configure,PRESET,DIR): configures DIR through the preset, quietly.
# CMake keeps the generator a build directory was made with, and refuses
# another one: a directory that an older Makefile made with Unix Makefiles
# is removed first, to be built afresh.
define configure
if [ -f $(2)/CMakeCache.txt ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' $(2)/CMakeCache.txt; then \
  echo "$(2)/ was made by another generator: removing it to build afresh with Ninja"; rm -rf $(2); fi; \
cmake --preset $(1) >/dev/null
endef

.PHONY: all setup build run test exhaustive asan-test tsan-test clang-build bench bench-build fuzz fuzz-build fuzz-seeds install windows windows-test web web-test web-serve web-bench package package-test clean

all: build

setup:
	@scripts/setup.sh

build: setup
	@$(call configure,default,build)
	cmake --build --preset default -j $(JOBS)

# Only the program. When there is something to build, one line says so
# first (before configuring a fresh clone) and the build shows its progress;
# otherwise the build's lines are shown only if it fails. A dry run tells the
# two apart: it reads build.ninja through a manifest of its own, since a dry
# run of build.ninja itself always stops at regenerating it (the source
# globs are checked on every build).
RUN_NOTE = Building the program in build/ (a first build takes a minute or two), then starting it.
run: setup
	@noted=; [ -f build/build.ninja ] || { echo "$(RUN_NOTE)"; noted=1; }; \
	$(call configure,default,build) || exit 1; \
	echo 'include build.ninja' >build/run-check.ninja; \
	if [ -n "$$noted" ] || ninja -C build -f run-check.ninja -n ulp | grep -q '^\['; then \
	  [ -n "$$noted" ] || echo "$(RUN_NOTE)"; cmake --build --preset default -j $(JOBS) --target ulp || exit 1; \
	else \
	  cmake --build --preset default -j $(JOBS) --target ulp >build/run-build.log 2>&1 || { cat build/run-build.log; exit 1; }; \
	fi
	@./build/ulp

test: build
	ctest --preset default

# Every binary32 bit pattern through the row and the reader, on every core
# (tests/exhaustive/): not part of `make test`, it takes about half an hour
# on eight cores (README).
# An interrupted run goes on where it stopped; EXHAUSTIVE_ARGS passes options
# (--fresh, --threads N, --blocks N, --keep-going).
exhaustive: setup
	@$(call configure,default,build)
	cmake --build --preset default -j $(JOBS) --target binary32_exhaustive
	build/tests/binary32_exhaustive --state build/binary32-exhaustive.state $(EXHAUSTIVE_ARGS)

asan-test: setup
	@$(call configure,asan,build-asan)
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan

# The tests whose code runs on more than one thread (the ends of a run, console
# events, the status line, the key wait), the program and those tests built
# with ThreadSanitizer (only they): a race it sees ends the program, and fails
# its test.
TSAN_TARGETS = ulp runtime_program_test progress_test key_wait_test diagnostics_test platform_contract_test
tsan-test: setup
	@$(call configure,tsan,build-tsan)
	cmake --build --preset tsan -j $(JOBS) --target $(TSAN_TARGETS)
	ctest --preset tsan

clang-build: setup
	@$(call configure,clang,build-clang)
	cmake --build --preset clang -j $(JOBS)

bench-build: setup
	@$(call configure,bench,build-bench)
	cmake --build --preset bench -j $(JOBS)

bench: bench-build
	@for b in build-bench/bench/*_bench; do echo "== $$b"; $$b --benchmark_color=false; done

fuzz-build: setup
	@$(call configure,fuzz,build-fuzz)
	cmake --build --preset fuzz -j $(JOBS)

# The seeds of a fuzz target: checked in (fuzz/corpus/<target>/), or copied
# by the build from the project's own files (build-fuzz/fuzz/seeds/<target>/).
SEED_DIRS = for d in fuzz/corpus/$$name build-fuzz/fuzz/seeds/$$name; do [ -d $$d ] && seeds="$$seeds $$d"; done

# Each fuzz target over its seeds only: a quick check that none of them fails.
fuzz-seeds: fuzz-build
	@for f in build-fuzz/fuzz/*_fuzz; do \
	  name=$$(basename $$f); seeds=; $(SEED_DIRS); [ -n "$$seeds" ] || continue; \
	  echo "== $$name over its seeds"; $$f -runs=0 -timeout=10 $$seeds >/dev/null 2>&1 || { $$f -runs=0 -timeout=10 $$seeds; exit 1; }; \
	done

fuzz: fuzz-build
	@for f in build-fuzz/fuzz/*_fuzz; do \
	  name=$$(basename $$f); mkdir -p build-fuzz/corpus/$$name; \
	  echo "== $$name for $(FUZZ_SECONDS) s"; \
	  seeds=; $(SEED_DIRS); \
	  $$f -max_total_time=$(FUZZ_SECONDS) -timeout=10 build-fuzz/corpus/$$name $$seeds || exit 1; \
	done

install: setup
	@$(call configure,default,build)
	cmake --build --preset default -j $(JOBS) --target ulp ulp-plot
	cmake --install build --prefix "$(PREFIX)"

# The Windows program, cross-compiled: build-windows/ulp.exe.
windows:
	@scripts/setup.sh windows
	@$(call configure,windows,build-windows)
	cmake --build --preset windows -j $(JOBS)

# Its tests under wine, with a wine server of their own kept running for the
# whole run (a second run beside it gets a wine prefix of its own).
WINE_PREFIX = $(CURDIR)/build-windows/wineprefix
windows-test: windows
	cmake/wine-server.sh run $(WINE_PREFIX) ctest --preset windows

# The page: a static site in build-web/site/ (emscripten; xterm.js and the
# browser driver from web/package-lock.json), the site alone. emcc finds its
# own JavaScript modules under Debian's Node.js directory.
WEB_ENV = NODE_PATH=/usr/share/nodejs
PORT ?= 8000
define web_configure
scripts/setup.sh web
cd web && { [ node_modules/.package-lock.json -nt package-lock.json ] || npm ci --no-audit --no-fund; }
export $(WEB_ENV); $(call configure,web,build-web)
endef
web:
	@$(web_configure)
	$(WEB_ENV) cmake --build --preset web -j $(JOBS) --target site

# Its tests: the unit and platform tests under Node.js (built here), the
# page in chromium.
web-test: web
	$(WEB_ENV) cmake --build --preset web -j $(JOBS)
	$(WEB_ENV) ctest --preset web -j $(JOBS)

# The site on http://127.0.0.1:$(PORT)/ until Ctrl-C (make web-serve PORT=8080).
web-serve: web
	python3 -m http.server --bind 127.0.0.1 --directory build-web/site $(PORT)

# Rows per second of a kind-8 table of 1,000,000 rows, in headless chromium
# and natively; and the time to the first prompt over a slow network.
web-bench: web build
	node bench/web/rows_per_second.js
	node bench/web/first_prompt.js

# The packages a user installs, in build-package/ (package/package.sh): the
# .deb, the Windows zip and the site archive, each with its checksum, from the
# programs of build/, build-windows/ and build-web/.
package: setup
	@scripts/setup.sh package
	@$(call configure,default,build)
	cmake --build --preset default -j $(JOBS) --target ulp ulp-plot
	@scripts/setup.sh windows
	@$(call configure,windows,build-windows)
	cmake --build --preset windows -j $(JOBS) --target ulp ulp-plot
	@$(web_configure)
	$(WEB_ENV) cmake --build --preset web -j $(JOBS) --target site
	package/package.sh $(CURDIR) build-package build build-windows build-web

# The packages as users meet them: each unpacked and its programs run (the
# zip's under wine, the site in chromium), lintian, and a second make package
# in another directory giving the same bytes.
package-test: package
	JOBS=$(JOBS) tests/package/package_test.sh $(CURDIR) build-package

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz build-clang build-windows build-web build-package
