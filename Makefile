# The two commands of the README. Each installs what is missing first, and only what it uses
# (scripts/install-deps says which packages serve which use).
.PHONY: run test build windows test-default test-asan test-tsan test-windows fuzz

JOBS ?= $(shell nproc)

# The program alone, in its own build tree (build/run): no test programs, benchmarks or fuzz
# harnesses, and nothing that make test's trees would have to rebuild.
build:
	scripts/install-deps run
	cmake --preset run
	cmake --build --preset run -j $(JOBS)

run: build
	scripts/run

# Runs the suites one after the other, stops at the first failure, ends with a summary.
TEST_SUITES = default asan windows
test:
	scripts/install-deps run test windows wine
	@set -e; summary=""; \
	for s in $(TEST_SUITES); do \
	  t0=$$(date +%s); \
	  $(MAKE) --no-print-directory test-$$s || { echo "make test: the $$s suite FAILED"; exit 1; }; \
	  summary="$$summary  $$s: passed in $$(( $$(date +%s) - t0 )) s\n"; \
	done; \
	printf "make test: all suites passed\n$$summary"

test-default:
	cmake --preset default
	cmake --build --preset default -j $(JOBS)
	ctest --preset default

test-asan:
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan

# Cross-compiled with mingw-w64; the test programs run under Wine in a sealed namespace.
test-windows:
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)
	scripts/windows-test build/windows

# The Windows program a user gets: a stripped release build, checked, copied to dist/windows/.
# It is compiled like the tested windows preset (-O2; GCC 12 -O3 also trips a false -Wrestrict in
# libstdc++) and its third-party libraries come from that preset's cache (built on first use).
windows:
	scripts/install-deps run windows
	cmake --preset windows-release
	cmake --build --preset windows-release -j $(JOBS) --target pelloran
	scripts/windows-pe-check --release build/windows-release/src/app/pelloran.exe
	mkdir -p dist/windows
	cp build/windows-release/src/app/pelloran.exe dist/windows/pelloran.exe
	@echo "make windows: dist/windows/pelloran.exe"

test-tsan:
	scripts/install-deps run test
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan

# Every parser's libFuzzer harness (clang), each run for FUZZ_SECONDS from the saved seeds and
# regression inputs; prints the executions per harness. Findings go to build/fuzz/fuzz-findings.
FUZZ_SECONDS ?= 10
fuzz:
	scripts/install-deps run fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	scripts/run-fuzzers build/fuzz $(FUZZ_SECONDS)
