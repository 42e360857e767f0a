# Front door: `make test` builds and runs every test, installing what is
# missing first. Other targets: build, sanitize, demo, bench, fuzz, install,
# uninstall, static, test-static, static-arm, test-arm, release, deb,
# windows, windows-zip, test-windows, web, web-serve, test-web, bench-web,
# terminfo-builtins, clean.
# Each installs only what it needs (scripts/deps GROUP...).
BUILD    ?= build
SANITIZE ?= build-sanitize
FUZZ     ?= build-fuzz
INSTALL_BUILD ?= build-install
FUZZ_SECONDS ?= 30
FUZZ_TARGETS = slots escapes decoder menus terminfo
JOBS     ?= $(shell nproc)
CMAKE_GEN = -G Ninja
# Our own builds treat every warning as an error; a plain CMake build does not.
WERROR    = -DBMLEVEL_WERROR=ON
# What is built to be downloaded holds no path of the folder it was built in.
PREFIX_MAP = -ffile-prefix-map=$(CURDIR)/=

.PHONY: all build test sanitize demo bench fuzz install uninstall static test-static static-arm test-arm \
  release deb windows terminfo-builtins \
  windows-zip test-windows web web-serve test-web bench-web clean

all: build

# Each build folder is configured once, and again when this file changes.
$(BUILD)/build.ninja: Makefile
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR) -DBMLEVEL_TESTS=ON

build:
	@scripts/deps build test
	@$(MAKE) --no-print-directory $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

$(SANITIZE)/build.ninja: Makefile
	CXX=clang++ cmake -S . -B $(SANITIZE) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DBMLEVEL_SANITIZE=ON $(WERROR)

sanitize:
	@scripts/deps build test sanitize
	@$(MAKE) --no-print-directory $(SANITIZE)/build.ninja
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
$(FUZZ)/build.ninja: Makefile
	CXX=clang++ cmake -S . -B $(FUZZ) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBMLEVEL_SANITIZE=ON \
	  -DBMLEVEL_FUZZ=ON -DBMLEVEL_TESTS=OFF $(WERROR)

fuzz:
	@scripts/deps build fuzz
	@$(MAKE) --no-print-directory $(FUZZ)/build.ninja
	cmake --build $(FUZZ) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	scripts/fuzz $(FUZZ) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# Micro benchmarks, built with -O2 in a folder of their own; then bench/run:
# the whole-program figures beside dialog and whiptail (the peers), and the
# start and peak memory of this build and of the static download (make
# static) beside the floors, the static floor built as the download is.
BENCH ?= build-bench
bench: static
	@scripts/deps build bench
	@scripts/deps peers || echo "make bench: the peers could not be installed; bench/run will skip them" >&2
	cmake -S . -B $(BENCH) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
	  -DBMLEVEL_BENCH=ON $(WERROR)
	cmake --build $(BENCH) -j $(JOBS) --target bench_micro
	$(BENCH)/bench/bench_micro
	BENCH_BUILD=$(CURDIR)/$(BENCH) BENCH_FLOOR_STATIC_FLAGS="$(STATIC_OPTIMISE) -s" bench/run --static $(STATIC)/bmlevel

# The binary and its manual page under PREFIX (CMake's default, /usr/local,
# when unset), and under DESTDIR when that is given: an optimised, stripped
# build of the program alone, in a folder of its own, with no test packages.
# A newer compiler's new warning must not stop an install, so no -Werror here.
install:
	@scripts/deps build
	cmake -S . -B $(INSTALL_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DBMLEVEL_TESTS=OFF
	cmake --build $(INSTALL_BUILD) -j $(JOBS) --target bmlevel
	DESTDIR="$(DESTDIR)" cmake --install $(INSTALL_BUILD) --strip $(if $(PREFIX),--prefix $(PREFIX))

# Removes exactly the files the last `make install` installed, as CMake's
# manifest in INSTALL_BUILD lists them, under DESTDIR when that is given;
# folders are left, as they may hold files of others.
uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST="$(INSTALL_BUILD)/install_manifest.txt" -P cmake/uninstall.cmake

# The Linux download, build-static/bmlevel: fully static (glibc; terminfo
# is read by the program's own reader), stripped. It runs on any x86-64
# Linux from kernel 3.2 and finds terminfo where each distribution keeps it,
# or uses its built-in entries for the common terminals.
# test-static runs the terminal end-to-end tests against it
# (BMLEVEL_TEST_BINARY chooses the program those tests start).
# It is built for size: with -Os its peak memory on the first screen is
# about 0.2 MB below -O3's and its start no slower (docs/performance.md);
# bench/run builds the static floor with the same flags.
STATIC ?= build-static
STATIC_OPTIMISE = -Os
$(STATIC)/build.ninja: Makefile
	cmake -S . -B $(STATIC) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release $(WERROR) -DBMLEVEL_TESTS=OFF \
	  -DBMLEVEL_FULLY_STATIC=ON "-DCMAKE_CXX_FLAGS=$(PREFIX_MAP)" "-DCMAKE_CXX_FLAGS_RELEASE=$(STATIC_OPTIMISE) -DNDEBUG" \
	  -DCMAKE_EXE_LINKER_FLAGS=-s

static:
	@scripts/deps build
	@$(MAKE) --no-print-directory $(STATIC)/build.ninja
	cmake --build $(STATIC) -j $(JOBS) --target bmlevel

test-static: static build
	scripts/test-static $(STATIC)/bmlevel $(BUILD) $(JOBS)

# The ARM Linux downloads, build-static-aarch64/bmlevel (Raspberry Pi OS
# 64-bit, any 64-bit ARM Linux) and build-static-armhf/bmlevel (Raspberry Pi
# OS 32-bit on an ARMv7 Pi or later, any armhf Linux): the static program
# again, with the same settings, cross-built with Debian's g++ for each
# (cmake/<target>.cmake). test-arm runs the terminal end-to-end tests of the
# native build against each under qemu-user, as the CPU of a Raspberry Pi 3
# and of a Pi 2 (BMLEVEL_TEST_EMULATOR runs the program through it).
STATIC_AARCH64 ?= build-static-aarch64
STATIC_ARMHF ?= build-static-armhf
$(STATIC_AARCH64)/build.ninja: Makefile
	cmake -S . -B $(STATIC_AARCH64) $(CMAKE_GEN) -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
	  -DCMAKE_BUILD_TYPE=Release $(WERROR) -DBMLEVEL_TESTS=OFF \
	  -DBMLEVEL_FULLY_STATIC=ON "-DCMAKE_CXX_FLAGS=$(PREFIX_MAP)" -DCMAKE_EXE_LINKER_FLAGS=-s
$(STATIC_ARMHF)/build.ninja: Makefile
	cmake -S . -B $(STATIC_ARMHF) $(CMAKE_GEN) -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake \
	  -DCMAKE_BUILD_TYPE=Release $(WERROR) -DBMLEVEL_TESTS=OFF \
	  -DBMLEVEL_FULLY_STATIC=ON "-DCMAKE_CXX_FLAGS=$(PREFIX_MAP)" -DCMAKE_EXE_LINKER_FLAGS=-s

static-arm:
	@scripts/deps build arm
	@$(MAKE) --no-print-directory $(STATIC_AARCH64)/build.ninja $(STATIC_ARMHF)/build.ninja
	cmake --build $(STATIC_AARCH64) -j $(JOBS) --target bmlevel
	cmake --build $(STATIC_ARMHF) -j $(JOBS) --target bmlevel

test-arm: static-arm build
	scripts/test-static $(STATIC_AARCH64)/bmlevel $(BUILD) $(JOBS) aarch64
	scripts/test-static $(STATIC_ARMHF)/bmlevel $(BUILD) $(JOBS) armhf

# The built-in terminfo entries (src/platform/terminal/terminfo_builtin.cpp),
# written again from this machine's database; the terminal tests check that
# the checked-in file still equals it.
terminfo-builtins: build
	$(BUILD)/bmlevel-terminfo-builtins >$(BUILD)/terminfo_builtin.cpp
	mv $(BUILD)/terminfo_builtin.cpp src/platform/terminal/terminfo_builtin.cpp

# Every download of this version in dist/ (scripts/release): the sources,
# the Debian package, the static Linux binaries (x86-64, aarch64, armhf),
# the Windows zip and the web site, and SHA256SUMS over them; each built
# from the source tarball itself, the same bytes from the same commit.
# RELEASE_TESTS=0 skips the tests: the tarball's own `make test`,
# test-static, test-arm and the package build's.
# RELEASE_FROM=checkout builds in this checkout instead of the tarball.
RELEASE_TESTS ?= 1
RELEASE_FROM ?= tarball
release:
	@scripts/deps build test package arm windows web
	JOBS=$(JOBS) RELEASE_TESTS=$(RELEASE_TESTS) RELEASE_FROM=$(RELEASE_FROM) scripts/release

# The Debian package, built by dpkg-buildpackage from a copy of the sources
# in build-deb/ (its tests run there with Debian's hardening flags), checked
# by lintian and copied into $(BUILD)/; its path is the last line printed.
deb:
	@scripts/deps build test package
	JOBS=$(JOBS) BUILD=$(BUILD) scripts/deb

# bmlevel.exe for Windows, cross-built with MinGW-w64: static, it needs no DLL
# beyond Windows' own. Its tests need the Linux build too, for the end-to-end
# run under Wine on a pseudo-terminal.
WINDOWS ?= build-windows
$(WINDOWS)/build.ninja: Makefile
	cmake -S . -B $(WINDOWS) $(CMAKE_GEN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release $(WERROR) -DBMLEVEL_TESTS=ON "-DCMAKE_CXX_FLAGS=$(PREFIX_MAP)"

windows:
	@scripts/deps build windows
	@$(MAKE) --no-print-directory $(WINDOWS)/build.ninja
	cmake --build $(WINDOWS) -j $(JOBS) --target bmlevel

# The zip to download, build-windows/bmlevel-<version>-windows-x86_64.zip:
# bmlevel.exe, README.txt and LICENSE.txt, the same bytes from the same
# sources (its times are the version's release date, BMLEVEL_RELEASE_DATE).
windows-zip: windows
	cmake --build $(WINDOWS) -j $(JOBS) --target windows_zip

# The core tests under Wine, then bmlevel.exe under Wine on a pseudo-terminal,
# and the zip's contents.
test-windows: windows-zip build
	scripts/test-windows $(WINDOWS) $(BUILD) $(JOBS)

# The web page, built with Debian's Emscripten into $(WEB)/site: the page,
# its style sheet and script, the program's .js and .wasm, all found by
# relative URLs, so the folder can go on any static host at any path.
# Emscripten's tools are run by a Node that must be shown Debian's modules.
WEB ?= build-web
WEB_TESTS ?= build-web-tests
WEB_PORT ?= 8000
EMSCRIPTEN_ENV = NODE_PATH=/usr/share/nodejs
$(WEB)/build.ninja: Makefile
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release $(WERROR) -DBMLEVEL_TESTS=OFF \
	  "-DCMAKE_CXX_FLAGS=$(PREFIX_MAP)"

web:
	@scripts/deps web
	@$(MAKE) --no-print-directory $(WEB)/build.ninja
	$(EMSCRIPTEN_ENV) cmake --build $(WEB) -j $(JOBS) --target site

# The site on http://localhost:$(WEB_PORT)/ (this computer only) until
# Ctrl-C; the server's log goes to $(WEB)/serve.log.
web-serve: web
	@scripts/serve-web $(WEB)/site $(WEB_PORT) $(WEB)/serve.log

# The core tests built with Emscripten and run under Node, then the page in
# headless Chromium, and a few of its flows in Firefox and WebKit. At -O1 they build in half the time of -O3 and run as fast.
$(WEB_TESTS)/build.ninja: Makefile
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_TESTS) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release \
	  "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" $(WERROR) -DBMLEVEL_TESTS=ON \
	  -DCMAKE_CROSSCOMPILING_EMULATOR=$$(command -v node)

test-web: web
	@scripts/deps web-test web-engines
	@$(MAKE) --no-print-directory $(WEB_TESTS)/build.ninja
	scripts/test-web $(WEB) $(WEB_TESTS) $(JOBS)

# The web page's figures in headless Chromium (docs/performance.md).
# The saves it starts from come from the page tests' oracle.
bench-web: web
	@scripts/deps web-test
	@$(MAKE) --no-print-directory $(WEB_TESTS)/build.ninja
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_TESTS) -j $(JOBS) --target web_oracle
	@scripts/test-web --npm-only
	BMLEVEL_ORACLE=$(WEB_TESTS)/tests/web_oracle.js node bench/web.mjs $(WEB)/site

clean:
	rm -rf $(BUILD) $(SANITIZE) $(BENCH) $(FUZZ) $(INSTALL_BUILD) $(WINDOWS) $(WEB) $(WEB_TESTS) $(STATIC) \
	  $(STATIC_AARCH64) $(STATIC_ARMHF) build-deb build-release dist
