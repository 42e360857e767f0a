# Front door: `make test` builds and runs every test, installing what is
# missing first. Other targets: build, sanitize, demo, bench, fuzz, install,
# windows, test-windows, clean.
BUILD    ?= build
SANITIZE ?= build-sanitize
FUZZ     ?= build-fuzz
FUZZ_SECONDS ?= 30
FUZZ_TARGETS = slots escapes decoder menus
JOBS     ?= $(shell nproc)
CMAKE_GEN = -G Ninja

.PHONY: all deps build test sanitize demo bench fuzz install windows test-windows clean

all: build

deps:
	@scripts/deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

$(SANITIZE)/build.ninja: | deps
	CXX=clang++ cmake -S . -B $(SANITIZE) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DBMLEVEL_SANITIZE=ON

sanitize: deps $(SANITIZE)/build.ninja
	cmake --build $(SANITIZE) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(SANITIZE) --output-on-failure -j $(JOBS)

# A folder of synthetic saves (six slots, two empty), then bmlevel on it.
DEMO ?= $(BUILD)/demo-saves
demo: build
	$(BUILD)/bmlevel-demo-saves $(DEMO)
	$(BUILD)/bmlevel $(DEMO)

# Fuzz targets: clang with libFuzzer and the sanitizers; each target runs
# FUZZ_SECONDS from its seed corpus, and any finding fails with its input kept.
$(FUZZ)/build.ninja: | deps
	CXX=clang++ cmake -S . -B $(FUZZ) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBMLEVEL_SANITIZE=ON \
	  -DBMLEVEL_FUZZ=ON -DBMLEVEL_TESTS=OFF

fuzz: deps $(FUZZ)/build.ninja
	cmake --build $(FUZZ) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	scripts/fuzz $(FUZZ) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# Micro benchmarks, built with -O2 in a folder of their own; bench/run gives
# the whole-program figures beside dialog and whiptail.
BENCH ?= build-bench
bench:
	@scripts/deps
	@scripts/deps bench || echo "make bench: the peers could not be installed; bench/run will skip them" >&2
	cmake -S . -B $(BENCH) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
	  -DBMLEVEL_BENCH=ON
	cmake --build $(BENCH) -j $(JOBS) --target bench_micro
	$(BENCH)/bench/bench_micro

# The binary and its manual page under PREFIX (CMake's default, /usr/local, when unset).
install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

# bmlevel.exe for Windows, cross-built with MinGW-w64: static, it needs no DLL
# beyond Windows' own. -O2: GCC 12 warns falsely about overlapping copies in
# the tests at -O3, and warnings are errors.
WINDOWS ?= build-windows
$(WINDOWS)/build.ninja: | deps
	@scripts/deps windows
	cmake -S . -B $(WINDOWS) $(CMAKE_GEN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"

windows: deps $(WINDOWS)/build.ninja
	@scripts/deps windows
	cmake --build $(WINDOWS) -j $(JOBS) --target bmlevel

# The core tests under Wine, then bmlevel.exe under Wine on a pseudo-terminal.
test-windows: windows build
	scripts/test-windows $(WINDOWS) $(BUILD) $(JOBS)

clean:
	rm -rf $(BUILD) $(SANITIZE) $(WINDOWS) build-bench build-fuzz
