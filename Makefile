# Thin wrapper over CMake. Each target does the whole set-up on a fresh Debian
# machine: missing packages, configure, build, run.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
PEERS_BUILD ?= build-peers

BASE_PKGS := cmake g++ make pkg-config libfreetype-dev libfontconfig-dev libharfbuzz-dev libpng-dev \
             libicu-dev fonts-dejavu-core fonts-wqy-microhei
# Fallback faces for the scripts the demo and the shaping tests show:
# Devanagari, Thai, colour emoji.
SCRIPT_FONT_PKGS := fonts-lohit-deva fonts-tlwg-loma-ttf fonts-noto-color-emoji
TEST_PKGS := $(BASE_PKGS) $(SCRIPT_FONT_PKGS) googletest libgtest-dev libsdl2-dev xvfb xauth dpkg-dev file
DEMO_PKGS := $(BASE_PKGS) $(SCRIPT_FONT_PKGS) libsdl2-dev
BENCH_PKGS := $(BASE_PKGS) $(SCRIPT_FONT_PKGS) libbenchmark-dev
FUZZ_PKGS := $(BASE_PKGS) clang libclang-rt-dev
PEERS_PKGS := libfltk1.3-dev libgtk-3-dev libqscintilla2-qt5-dev qtbase5-dev xvfb xauth
DEB_PKGS := $(DEMO_PKGS) dpkg-dev file

# A run that finds no test is a failure, not a pass: a build configured
# without its tests must not look green.
CTEST := ctest -j$(JOBS) --output-on-failure --timeout 900 --no-tests=error

# Every target states the options its build relies on, so that a build dir
# configured by one target (the demo turns the tests off) is set right again
# by the next.
PLAIN_OPTS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTE_SANITIZE= -DTE_BUILD_BENCH=OFF -DTE_BUILD_FUZZ=OFF -DTE_BUILD_PEERS=OFF
ASAN_OPTS := -DCMAKE_BUILD_TYPE=Debug -DTE_SANITIZE=address,undefined -DTE_BUILD_BENCH=OFF -DTE_BUILD_FUZZ=OFF -DTE_BUILD_PEERS=OFF
TEST_OPTS := -DTE_BUILD_TESTS=ON -DTE_LONG_TESTS=OFF
BENCH_OPTS := -DCMAKE_BUILD_TYPE=Release -DTE_SANITIZE= -DTE_BUILD_TESTS=OFF -DTE_BUILD_BENCH=ON -DTE_BUILD_FUZZ=OFF

.PHONY: all demo test test-long bench bench-full bench-peers fuzz deb clean

all:
	cmake -S . -B $(BUILD) $(PLAIN_OPTS)
	cmake --build $(BUILD) -j$(JOBS)

# With a display the demo opens its window; without one it plays its tour
# and writes demo.png here. (-U: look for SDL2 again, it may be new.)
demo:
	@scripts/ensure-packages.sh $(DEMO_PKGS)
	cmake -S . -B $(BUILD) $(PLAIN_OPTS) -DTE_BUILD_TESTS=OFF -DTE_LONG_TESTS=OFF -U__pkg_config_checked_SDL2
	cmake --build $(BUILD) -j$(JOBS) --target textedit-demo
	$(BUILD)/textedit-demo $(ARGS)

test:
	@scripts/ensure-packages.sh $(TEST_PKGS)
	cmake -S . -B $(BUILD) $(PLAIN_OPTS) $(TEST_OPTS)
	cmake --build $(BUILD) -j$(JOBS)
	cd $(BUILD) && $(CTEST) -LE long
	cmake -S . -B $(ASAN_BUILD) $(ASAN_OPTS) $(TEST_OPTS)
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 $(CTEST) -LE long

test-long:
	@scripts/ensure-packages.sh $(TEST_PKGS)
	cmake -S . -B $(BUILD) $(PLAIN_OPTS) -DTE_BUILD_TESTS=ON -DTE_LONG_TESTS=ON
	cmake --build $(BUILD) -j$(JOBS)
	cd $(BUILD) && $(CTEST) -L long

bench:
	@scripts/ensure-packages.sh $(BENCH_PKGS)
	cmake -S . -B $(BENCH_BUILD) $(BENCH_OPTS)
	cmake --build $(BENCH_BUILD) -j$(JOBS)
	@for b in $(BENCH_BUILD)/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.01 || exit 1; done

bench-full:
	@scripts/ensure-packages.sh $(BENCH_PKGS)
	cmake -S . -B $(BENCH_BUILD) $(BENCH_OPTS)
	cmake --build $(BENCH_BUILD) -j$(JOBS)
	@for b in $(BENCH_BUILD)/bench_*; do echo "== $$b"; TE_BENCH_FULL=1 $$b || exit 1; done

# The same workloads on our control and on FLTK's, GTK's and QScintilla's
# editor widgets (bench/peers; docs/performance.md), one table of medians.
bench-peers:
	@scripts/ensure-packages.sh $(BENCH_PKGS) $(PEERS_PKGS)
	cmake -S . -B $(PEERS_BUILD) $(BENCH_OPTS) -DTE_BUILD_BENCH=OFF -DTE_BUILD_PEERS=ON
	cmake --build $(PEERS_BUILD) -j$(JOBS) --target peer_ours peer_fltk peer_gtk peer_qsci
	bench/peers/run.sh $(PEERS_BUILD)/bench/peers

# Builds the libFuzzer harnesses (every library instrumented, under ASan and
# UBSan) and runs each for a fixed number of executions from the committed
# corpus. A longer run (see docs/fuzzing.md):
#   LSAN_OPTIONS=suppressions=fuzz/lsan.supp $(FUZZ_BUILD)/fuzz_messages -jobs=4 -workers=4 DIR fuzz/corpus/fuzz_messages
fuzz:
	@scripts/ensure-packages.sh $(FUZZ_PKGS)
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTE_BUILD_TESTS=OFF \
	  -DTE_BUILD_FUZZ=ON -DTE_BUILD_BENCH=OFF -DTE_LONG_TESTS=OFF -DTE_SANITIZE=address,undefined
	cmake --build $(FUZZ_BUILD) -j$(JOBS)
	cd $(FUZZ_BUILD) && $(CTEST)

# The Debian packages, in $(BUILD): libtolvik-textedit0 (the shared
# libraries), libtolvik-textedit-dev and tolvik-textedit-demo (the programs).
deb:
	@scripts/ensure-packages.sh $(DEB_PKGS)
	cmake -S . -B $(BUILD) $(PLAIN_OPTS) -DTE_BUILD_TESTS=OFF -DTE_LONG_TESTS=OFF -U__pkg_config_checked_SDL2
	cmake --build $(BUILD) -j$(JOBS)
	cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/*.deb

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(PEERS_BUILD)
