# The two commands that matter: `make run` and `make test`.
BUILD_DIR ?= build
TEST_DIR  ?= build-test
FUZZ_DIR  ?= build-fuzz
BENCH_DIR ?= build-bench
WIN_DIR   ?= build-win
DEB_DIR   ?= build-deb
ARM_DIR   ?= build-arm64
# `make deb ARCH=arm64`: the package for another architecture, cross-built
# into $(DEB_DIR)-ARCH. Only the command line sets it (an ARCH of the
# environment means other things to other tools).
NATIVE_ARCH := $(shell dpkg --print-architecture 2>/dev/null)
ARCH := $(NATIVE_ARCH)
deb_dir = $(if $(filter $(NATIVE_ARCH),$(1)),$(DEB_DIR),$(DEB_DIR)-$(1))
# `make install`: where to (PREFIX is written into the desktop entry and the
# kiosk unit when build/ is configured), and under which root (DESTDIR).
PREFIX    ?= /usr/local
DESTDIR   ?=
# The machine is shared: 8 jobs at most.
JOBS      ?= $(shell n=$$(nproc); [ $$n -gt 8 ] && n=8; echo $$n)
FUZZ_SECONDS ?= 60
# What installs the Debian packages a profile needs (run, deb, test, windows).
INSTALL_DEPS ?= scripts/install-deps.sh
# The CMake generator of a build folder, asked when its recipe runs, after
# the deps step: the one it was first configured with, else Ninja if there
# is one by then (scripts/cmake-generator.sh).
gen = -G "$$(scripts/cmake-generator.sh $(1))"

.PHONY: all deps deps-deb deps-dev configure build run install deb windows windows-deps arm64 arm64-deps test \
	configure-test configure-fuzz configure-bench check e2e lint format-check tidy fuzz bench format \
	clean art-sheet

all: build

# What building and running need; deps-dev adds everything else (tests,
# fuzzing, benchmarks, the package and its checks).
deps:
	@$(INSTALL_DEPS) run
deps-deb:
	@$(INSTALL_DEPS) deb
deps-dev:
	@$(INSTALL_DEPS) test

# Each build folder has a configure step of its own, which its build uses.
configure: deps
	cmake -S . -B $(BUILD_DIR) $(call gen,$(BUILD_DIR)) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DR94_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/r94panel --demo

install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD_DIR)

# The Debian package, $(DEB_DIR)/r94panel_VERSION_ARCH.deb; with ARCH=arm64
# cross-built, $(DEB_DIR)-arm64/r94panel_VERSION_arm64.deb.
deb: $(if $(filter $(NATIVE_ARCH),$(ARCH)),deps-deb,arm64-deps)
	JOBS=$(JOBS) packaging/deb/make-deb.sh $(call deb_dir,$(ARCH)) $(ARCH)

# Everything, under AddressSanitizer and UndefinedBehaviorSanitizer, with
# warnings as errors: the unit and end-to-end tests, the package's tests (on
# the package `make deb` built), the Windows build's tests under wine, the
# layer check, the format and tidy checks, then the fuzz run. The arm64 build
# and its package run their tests under qemu-user, without sanitizers.
test: configure-test deb windows arm64
	$(MAKE) --no-print-directory deb ARCH=arm64
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300
	$(MAKE) --no-print-directory lint
	$(MAKE) --no-print-directory fuzz

configure-test: deps-dev
	cmake -S . -B $(TEST_DIR) $(call gen,$(TEST_DIR)) -DCMAKE_BUILD_TYPE=Debug -DR94_SANITIZE=ON -DR94_WERROR=ON \
	  -DR94_DEB_DIR=$(abspath $(DEB_DIR)) -DR94_WINDOWS_BUILD=$(abspath $(WIN_DIR)) \
	  -DR94_ARM64_BUILD=$(abspath $(ARM_DIR)) -DR94_ARM64_DEB_DIR=$(abspath $(call deb_dir,arm64))

# The Windows build, cross-compiled with mingw-w64: $(WIN_DIR)/r94panel.exe,
# r94sim.exe, the unit tests (run under wine by `make test`) and the zip
# $(WIN_DIR)/r94panel-VERSION-windows-x64.zip. SDL2 and network publishing's
# libraries are built once from Debian's sources into $(WIN_DIR)/deps; the art
# compiler is built for this machine in $(WIN_DIR)/host, and so is the icon
# tool that draws the .exe's icon.
windows-deps:
	@$(INSTALL_DEPS) windows

windows: windows-deps
	cmake -S . -B $(WIN_DIR)/host $(call gen,$(WIN_DIR)/host) -DCMAKE_BUILD_TYPE=Release -DR94_TESTS=OFF >/dev/null
	cmake --build $(WIN_DIR)/host -j $(JOBS) --target r94artc r94icon
	mkdir -p $(WIN_DIR) && JOBS=$(JOBS) scripts/sdl2-mingw.sh $(WIN_DIR)/deps >$(WIN_DIR)/sdl2.path
	JOBS=$(JOBS) scripts/fleet-mingw.sh $(WIN_DIR)/deps >$(WIN_DIR)/fleet.path
	cmake -S . -B $(WIN_DIR) $(call gen,$(WIN_DIR)) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DR94_WERROR=ON \
	  -DR94_HOST_ARTC=$(abspath $(WIN_DIR))/host/r94artc -DR94_HOST_ICON=$(abspath $(WIN_DIR))/host/r94icon \
	  -DSDL2_DIR=$$(tail -n 1 $(WIN_DIR)/sdl2.path) -DR94_FLEET_DEPS=$$(tail -n 1 $(WIN_DIR)/fleet.path)
	cmake --build $(WIN_DIR) -j $(JOBS)

# The arm64 build, cross-compiled with Debian's cross compiler against the
# arm64 libraries of the multiarch tree: $(ARM_DIR)/r94panel, r94sim and the
# unit tests, which `make test` runs under qemu-user. The art compiler is
# built for this machine in $(ARM_DIR)/host.
arm64-deps:
	@$(INSTALL_DEPS) arm64

arm64: arm64-deps
	cmake -S . -B $(ARM_DIR)/host $(call gen,$(ARM_DIR)/host) -DCMAKE_BUILD_TYPE=Release -DR94_TESTS=OFF >/dev/null
	cmake --build $(ARM_DIR)/host -j $(JOBS) --target r94artc
	cmake -S . -B $(ARM_DIR) $(call gen,$(ARM_DIR)) -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DR94_WERROR=ON \
	  -DR94_HOST_ARTC=$(abspath $(ARM_DIR))/host/r94artc
	cmake --build $(ARM_DIR) -j $(JOBS) --target r94panel r94sim r94_core_unit r94_unit

# The unit tests alone (seconds): the core-only binary and the rest.
check: configure-test
	cmake --build $(TEST_DIR) -j $(JOBS) --target r94_core_unit r94_unit
	$(TEST_DIR)/tests/r94_core_unit --gtest_brief=1
	$(TEST_DIR)/tests/r94_unit --gtest_brief=1

# The end-to-end tests alone: the built programs on real ptys and under Xvfb.
e2e: configure-test
	cmake --build $(TEST_DIR) -j $(JOBS) --target r94_e2e
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300 -L e2e

# Formatting and the tidy checks (.clang-format, .clang-tidy); a finding fails.
lint: format-check tidy

format-check:
	clang-format --dry-run -Werror $$(git ls-files '*.cpp' '*.h')

tidy: configure-test
	run-clang-tidy -quiet -p $(TEST_DIR) -j $(JOBS) '$(CURDIR)/(src|tests|tools|bench)/' >$(TEST_DIR)/tidy.log 2>&1 \
	  || { grep -E 'warning:|error:' -A3 $(TEST_DIR)/tidy.log; echo "clang-tidy found the above"; exit 1; }
	@echo "clang-tidy: no findings"

# Each fuzz_* target runs FUZZ_SECONDS on its seeds (tests/fuzz/corpus/NAME,
# never written to) and on a working corpus in $(FUZZ_DIR); a fault fails the
# build and leaves its input in $(FUZZ_DIR)/artifacts/.
configure-fuzz: deps-dev
	cmake -S . -B $(FUZZ_DIR) $(call gen,$(FUZZ_DIR)) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
	  -DR94_FUZZ=ON -DR94_TESTS=OFF

fuzz: configure-fuzz
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	@set -e; found=0; mkdir -p $(FUZZ_DIR)/artifacts; \
	for f in $(FUZZ_DIR)/tests/fuzz/fuzz_*; do \
	  [ -x "$$f" ] || continue; found=1; n=$$(basename $$f); \
	  seeds=tests/fuzz/corpus/$$n; [ -d "$$seeds" ] || seeds=; \
	  mkdir -p $(FUZZ_DIR)/corpus/$$n; \
	  echo "== $$n ($(FUZZ_SECONDS) s)"; \
	  if "$$f" -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	       -artifact_prefix=$(FUZZ_DIR)/artifacts/$$n- \
	       $(FUZZ_DIR)/corpus/$$n $$seeds >$(FUZZ_DIR)/$$n.log 2>&1; then \
	    grep -E 'DONE|^stat::(number_of_executed_units|new_units_added)' $(FUZZ_DIR)/$$n.log; \
	  else \
	    tail -n 60 $(FUZZ_DIR)/$$n.log; \
	    echo "$$n failed; its input is in $(FUZZ_DIR)/artifacts/"; exit 1; \
	  fi; \
	done; \
	[ $$found = 1 ] || { echo "no fuzz targets were built"; exit 1; }

configure-bench: deps-dev
	cmake -S . -B $(BENCH_DIR) $(call gen,$(BENCH_DIR)) -DCMAKE_BUILD_TYPE=Release -DR94_BENCH=ON -DR94_TESTS=OFF

bench: configure-bench
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@for b in $(BENCH_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# The art review sheets in docs/art/, drawn from the compiled art sources.
art-sheet: deps-dev
	cmake -S . -B $(BUILD_DIR) $(call gen,$(BUILD_DIR)) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DR94_TESTS=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS) --target r94artsheet
	mkdir -p docs/art
	./$(BUILD_DIR)/r94artsheet docs/art

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD_DIR) $(TEST_DIR) $(FUZZ_DIR) $(BENCH_DIR) $(DEB_DIR) $(call deb_dir,arm64) $(WIN_DIR) \
	  $(ARM_DIR)
