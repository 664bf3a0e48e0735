# The two commands of the README, `make run` and `make test`, and the Debian
# package, `make package`.
SHELL := /bin/bash
.SHELLFLAGS := -o pipefail -c
RELEASE := build/release
SANITIZE := build/sanitize
RUN_DIR ?= /usr/share/common-licenses/
RUN_OUT ?= $(CURDIR)/listing.csv
# The fuzz targets; each has its corpus in fuzz/corpus/<target>/ and its
# scratch folders under build/fuzz/.
FUZZ_TARGETS ?= format_entry_fuzzer integer_text_fuzzer settings_file_fuzzer
FUZZ_WORK := build/fuzz
# make fuzz: seconds of exploration per target.
FUZZ_SECONDS ?= 300

.PHONY: run test deps deps-run deps-package package release sanitize tsan windows fuzz-check fuzz fuzz-merge bench clean
.PHONY: $(FUZZ_TARGETS:%=fuzz-check-%) $(FUZZ_TARGETS:%=fuzz-explore-%) $(FUZZ_TARGETS:%=fuzz-merge-%)

# What each command needs from Debian's archive: make run only what the Linux
# program needs to build and run, make package also the packaging tools, the
# rest everything the tests need. Each group after the smaller ones, so that
# no two installs run at once.
deps-run:
	@scripts/install-deps --run

deps-package: deps-run
	@scripts/install-deps --package

deps: deps-package
	@scripts/install-deps

release: deps-run
	cmake --preset release
	cmake --build --preset release
# For the tests, the release build is configured once everything is there:
# it builds what the optional libraries (libfuse3, Google Benchmark) allow.
ifneq ($(filter test,$(MAKECMDGOALS)),)
release: deps
endif

sanitize: deps
	cmake --preset sanitize
	cmake --build --preset sanitize

tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan

# The 32-bit Windows build (MinGW-w64) with its tests, which run under Wine
# in the project's own prefix, build/windows/wine-prefix.
# The Windows program, its tests, the test prefix, and the program (without
# its debugging sections) packed with readme.txt, the Japanese readme in
# Shift-JIS with CR LF (from data/windows/readme.txt; a character that code
# page 932 lacks fails the build), into build/windows/kestrum-win32.zip,
# which scripts/check-windows-package then checks.
WINDOWS_PACKAGE := build/windows/package
WINDOWS_PREFIX := $(CURDIR)/build/windows/wine-prefix
windows: deps
	cmake --preset windows
	cmake --build --preset windows
	scripts/wine-prefix "$(WINDOWS_PREFIX)"
	rm -rf $(WINDOWS_PACKAGE) build/windows/kestrum-win32.zip
	mkdir -p $(WINDOWS_PACKAGE)/kestrum
	i686-w64-mingw32-strip -o $(WINDOWS_PACKAGE)/kestrum/kestrum.exe build/windows/src/kestrum.exe
	iconv -f UTF-8 -t CP932 data/windows/readme.txt | sed 's/$$/\r/' >$(WINDOWS_PACKAGE)/kestrum/readme.txt
	cd $(WINDOWS_PACKAGE) && cmake -E tar cf ../kestrum-win32.zip --format=zip kestrum
	scripts/check-windows-package build/windows/kestrum-win32.zip

# The Debian package of the release build, build/package/kestrum_<version>_<architecture>.deb.
package: deps-package release
	rm -rf build/package
	cpack --config $(RELEASE)/CPackConfig.cmake -B build/package

# Lists RUN_DIR into RUN_OUT and says where the listing is; where a display
# is available, then opens the window.
run: release
	$(RELEASE)/src/kestrum "$(RUN_DIR)" "$(RUN_OUT)"
	@echo "listing of $(RUN_DIR) written to $(RUN_OUT)"
	@if [[ -n "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]]; then echo "opening the window"; $(RELEASE)/src/kestrum; fi

# The release build with warnings as errors and its tests, the Debian
# package installed and removed again (scripts/check-package), then the tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer, the engine's
# tests under ThreadSanitizer, the fuzz targets on their corpora, then the
# Windows build's tests under Wine with code page 932 (one with 65001).
test: release sanitize tsan windows
	ctest --preset release
	scripts/check-package
	ctest --preset sanitize
	ctest --preset tsan
	$(MAKE) --no-print-directory fuzz-check
	ctest --preset windows

# $(call fuzzer,<target>) runs the target with its files under build/fuzz/tmp/;
# an input that fails it is written to build/fuzz/artifacts/<target>-crash-*
# (or -leak-*, -timeout-*, -oom-*), and the report has a stack for undefined
# behaviour too.
fuzzer = mkdir -p $(FUZZ_WORK)/tmp $(FUZZ_WORK)/artifacts && \
  TMPDIR=$(CURDIR)/$(FUZZ_WORK)/tmp UBSAN_OPTIONS=print_stacktrace=1 \
  $(SANITIZE)/fuzz/$(1) -artifact_prefix=$(FUZZ_WORK)/artifacts/$(1)-

# Runs of fuzzing from a fixed seed in make test, per target.
FUZZ_RUNS_format_entry_fuzzer := 200000
FUZZ_RUNS_integer_text_fuzzer := 3000000
FUZZ_RUNS_settings_file_fuzzer := 10000

# Each target fuzzes from its corpus (with every input that once failed it)
# with a fixed seed for a fixed number of runs, writing what it finds to an
# emptied build/fuzz/check/<target>/. libFuzzer runs every seed input once
# before it mutates any, so an input of the corpus that fails the target fails
# the run before any fuzzing. The same code always tries the same inputs: the
# corpus files are given in the order of their names, not the file system's;
# -reload=0 keeps libFuzzer from rereading its folder on a timer, -use_cmp=0
# from taking values out of comparisons, some of which are addresses that
# move from run to run.
fuzz-check: $(FUZZ_TARGETS:%=fuzz-check-%)
$(FUZZ_TARGETS:%=fuzz-check-%): fuzz-check-%:
	rm -rf $(FUZZ_WORK)/check/$* && mkdir -p $(FUZZ_WORK)/check/$*
	$(call fuzzer,$*) -seed=1 -runs=$(FUZZ_RUNS_$*) -reload=0 -use_cmp=0 -print_final_stats=1 \
	  -seed_inputs=$$(printf '%s\n' fuzz/corpus/$*/* | LC_ALL=C sort | paste -sd, -) $(FUZZ_WORK)/check/$*

# Each target explores for FUZZ_SECONDS from its corpus and the inputs of
# earlier explorations; what it finds goes to build/fuzz/explore/<target>/,
# never to the corpus.
fuzz: $(FUZZ_TARGETS:%=fuzz-explore-%)
$(FUZZ_TARGETS:%=fuzz-explore-%): fuzz-explore-%: sanitize
	mkdir -p $(FUZZ_WORK)/explore/$*
	$(call fuzzer,$*) -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $(FUZZ_WORK)/explore/$* fuzz/corpus/$*

# Adds to each corpus the explored inputs that reach what it does not yet
# reach (libFuzzer's merge); the new files in fuzz/corpus/ are then committed.
fuzz-merge: $(FUZZ_TARGETS:%=fuzz-merge-%)
$(FUZZ_TARGETS:%=fuzz-merge-%): fuzz-merge-%: sanitize
	mkdir -p $(FUZZ_WORK)/explore/$*
	$(call fuzzer,$*) -merge=1 fuzz/corpus/$* $(FUZZ_WORK)/explore/$*

bench:
	bash bench/run

clean:
	rm -rf build
