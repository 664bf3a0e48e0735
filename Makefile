# The two commands of the README: `make run` and `make test`.
SHELL := /bin/bash
.SHELLFLAGS := -o pipefail -c
RELEASE := build/release
SANITIZE := build/sanitize
RUN_DIR ?= /usr/share/common-licenses/
RUN_OUT ?= $(CURDIR)/listing.csv
FUZZ_SECONDS ?= 30
FUZZ_SHORT_SECONDS ?= 15

.PHONY: run test deps release sanitize tsan fuzz bench clean

deps:
	@scripts/install-deps

release: deps
	cmake --preset release
	cmake --build --preset release

sanitize: deps
	cmake --preset sanitize
	cmake --build --preset sanitize

tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan

# Lists RUN_DIR into RUN_OUT and says where the listing is; where a display
# is available, then opens the window.
run: release
	$(RELEASE)/src/kestrum "$(RUN_DIR)" "$(RUN_OUT)"
	@echo "listing of $(RUN_DIR) written to $(RUN_OUT)"
	@if [[ -n "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]]; then echo "opening the window"; $(RELEASE)/src/kestrum; fi

# The release build with warnings as errors and its tests, then the tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer, the engine's
# tests under ThreadSanitizer, then the fuzz targets for a short while.
test: release sanitize tsan
	ctest --preset release
	ctest --preset sanitize
	ctest --preset tsan
	$(MAKE) --no-print-directory fuzz

# Each target for a while: the CSV line, the stored number, the settings file
# (seeded with a few files of the store's own shapes).
fuzz:
	@mkdir -p $(SANITIZE)/fuzz/corpus $(SANITIZE)/fuzz/corpus-integer $(SANITIZE)/fuzz/corpus-settings $(SANITIZE)/fuzz/tmp
	$(SANITIZE)/fuzz/format_entry_fuzzer -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $(SANITIZE)/fuzz/corpus 2>&1 | tail -n 12
	$(SANITIZE)/fuzz/integer_text_fuzzer -max_total_time=$(FUZZ_SHORT_SECONDS) -print_final_stats=1 $(SANITIZE)/fuzz/corpus-integer 2>&1 | tail -n 12
	TMPDIR=$(CURDIR)/$(SANITIZE)/fuzz/tmp $(SANITIZE)/fuzz/settings_file_fuzzer -max_total_time=$(FUZZ_SHORT_SECONDS) -print_final_stats=1 $(SANITIZE)/fuzz/corpus-settings fuzz/seeds/settings_file 2>&1 | tail -n 12

bench:
	bash bench/run

clean:
	rm -rf build
