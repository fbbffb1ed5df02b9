# Quorvane V5: build, test, run.
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc)
BUILD ?= build
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 180

.PHONY: all bootstrap configure build test run bench fuzz diffcheck clean

all: build

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@cmake -S . -B $(BUILD) -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Test $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Every test, GUI tests included, under one virtual display.
test: build
	@cd $(BUILD) && xvfb-run -a -s "-screen 0 1280x1024x24" \
		ctest --output-on-failure --timeout 900 -j $(JOBS)

# Starts the program: with the first example project when there is one, else with its start
# dialog; on a machine without a display on a virtual one.
# A normal optimised build of its own (no sanitizers, no tests): build-run/bin is the program folder.
RUN_BUILD ?= build-run
run: bootstrap
	@cmake -S . -B $(RUN_BUILD) -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DQV_SANITIZE=OFF -DQV_TESTS=OFF -DQV_BENCH=OFF >/dev/null
	@cmake --build $(RUN_BUILD) -j $(JOBS)
	@example=$$(ls $(RUN_BUILD)/bin/examples/*.qvf 2>/dev/null | head -n 1); \
	if [ -n "$$DISPLAY" ]; then $(RUN_BUILD)/bin/QuorvaneV5 $$example; \
	else xvfb-run -a -s "-screen 0 1280x1024x24" $(RUN_BUILD)/bin/QuorvaneV5 $$example; fi

# Every benchmark runs, then each goal's figure, the goals missed and the programs that failed
# are listed; fails when any goal was missed or any program failed.
bench: bootstrap
	@cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DQV_SANITIZE=OFF -DQV_TESTS=OFF >/dev/null
	@cmake --build build-release -j $(JOBS)
	@scripts/run_benches build-release/bin

# The simulation-against-chip checker for SECONDS seconds: half on random expressions, half on
# random whole programs.
SECONDS ?= 600
# Both halves run even when the first finds a disagreement; simavr's own leaks are suppressed
# as in ctest.
diffcheck: build
	@cd $(BUILD) || exit 1; export QV_SOURCE_DIR=$(CURDIR) \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0; \
	QV_DIFF_SECONDS=$$(( $(SECONDS) / 2 )) tests-bin/test_cgen --gtest_filter='Differential.*'; expressions=$$?; \
	QV_DIFF_SECONDS=$$(( ($(SECONDS) + 1) / 2 )) tests-bin/test_cgen --gtest_filter='DifferentialPrograms.*'; programs=$$?; \
	[ $$expressions -eq 0 ] && [ $$programs -eq 0 ]

fuzz: bootstrap
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Test -DQV_FUZZ=ON -DQV_SANITIZE=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@for f in build-fuzz/bin/fuzz_*; do \
		name=$$(basename $$f | sed 's/^fuzz_//'); \
		mkdir -p build-fuzz/corpus/$$name; \
		echo "fuzzing $$name for $(FUZZ_SECONDS)s"; \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
		$$f -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 -timeout=30 build-fuzz/corpus/$$name fuzz/corpus/$$name || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(RUN_BUILD) build-release build-fuzz
