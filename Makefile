# Thin wrapper over CMake. Each target does the whole set-up on a fresh Debian
# machine: missing packages, configure, build, run.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz

BASE_PKGS := cmake g++ make pkg-config libfreetype-dev libfontconfig-dev libpng-dev \
             fonts-dejavu-core fonts-wqy-microhei
TEST_PKGS := $(BASE_PKGS) googletest libgtest-dev libsdl2-dev xvfb xauth
DEMO_PKGS := $(BASE_PKGS) libsdl2-dev
BENCH_PKGS := $(BASE_PKGS) libbenchmark-dev
FUZZ_PKGS := $(BASE_PKGS) clang libclang-rt-dev

CTEST := ctest -j$(JOBS) --output-on-failure --timeout 900

.PHONY: all demo test test-long bench bench-full fuzz clean

all: $(BUILD)/Makefile
	cmake --build $(BUILD) -j$(JOBS)

$(BUILD)/Makefile:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

# With a display the demo opens its window; without one it plays its tour
# and writes demo.png here. (-U: look for SDL2 again, it may be new.)
demo:
	@scripts/ensure-packages.sh $(DEMO_PKGS)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTE_BUILD_TESTS=OFF -U__pkg_config_checked_SDL2
	cmake --build $(BUILD) -j$(JOBS) --target textedit-demo
	$(BUILD)/textedit-demo $(ARGS)

test:
	@scripts/ensure-packages.sh $(TEST_PKGS)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTE_LONG_TESTS=OFF
	cmake --build $(BUILD) -j$(JOBS)
	cd $(BUILD) && $(CTEST) -LE long
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTE_SANITIZE=address,undefined -DTE_LONG_TESTS=OFF
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 $(CTEST) -LE long

test-long:
	@scripts/ensure-packages.sh $(TEST_PKGS)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTE_LONG_TESTS=ON
	cmake --build $(BUILD) -j$(JOBS)
	cd $(BUILD) && $(CTEST) -L long

bench:
	@scripts/ensure-packages.sh $(BENCH_PKGS)
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DTE_BUILD_TESTS=OFF -DTE_BUILD_BENCH=ON
	cmake --build $(BENCH_BUILD) -j$(JOBS)
	@for b in $(BENCH_BUILD)/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.01 || exit 1; done

bench-full:
	@scripts/ensure-packages.sh $(BENCH_PKGS)
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DTE_BUILD_TESTS=OFF -DTE_BUILD_BENCH=ON
	cmake --build $(BENCH_BUILD) -j$(JOBS)
	@for b in $(BENCH_BUILD)/bench_*; do echo "== $$b"; TE_BENCH_FULL=1 $$b || exit 1; done

# Builds the libFuzzer harnesses (every library instrumented, under ASan and
# UBSan) and runs each for a fixed number of executions from the committed
# corpus. A longer run: $(FUZZ_BUILD)/fuzz_messages -jobs=4 -workers=4 DIR fuzz/corpus/fuzz_messages
fuzz:
	@scripts/ensure-packages.sh $(FUZZ_PKGS)
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTE_BUILD_TESTS=OFF \
	  -DTE_BUILD_FUZZ=ON -DTE_SANITIZE=address,undefined
	cmake --build $(FUZZ_BUILD) -j$(JOBS)
	cd $(FUZZ_BUILD) && $(CTEST)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
