# Velmora: `make run [GAME=folder]`, `make test`, `make bench`.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 20
JOBS ?= $(shell nproc)
GAME ?=
ARGS ?=
HEADLESS_ENV = SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null SPEECHD_ADDRESS=unix_socket:/nonexistent/velmora-speech

.PHONY: all deps build run test bench sanitize fuzz clean tags check

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/velmora $(GAME) $(ARGS)

test: build
	cd $(BUILD) && $(HEADLESS_ENV) ctest --output-on-failure -j $(JOBS) --timeout 300

# docs/tags.md, written by the engine from its tag table (run after adding or changing a tag).
tags: build
	$(HEADLESS_ENV) $(BUILD)/velmora -tags docs/tags.md -headless

# The checker on a game: `make check GAME=folder` (the demo without GAME).
check: build
	$(HEADLESS_ENV) $(BUILD)/velmora-check $(or $(GAME),demo)

bench: build
	@for b in $$(cat $(BUILD)/benchmarks.txt); do \
	  echo "== $$b"; $(BUILD)/bench/$$b --benchmark_min_time=0.5 || exit 1; \
	done

# Unit and scenario tests under AddressSanitizer and UndefinedBehaviorSanitizer. The leak check
# does not follow __tls_get_addr: its record of the dynamic TLS blocks of loaded libraries is
# left with entries that point nowhere after SDL, Mesa and OpenAL have loaded theirs, and its
# tracer then crashes at exit, failing a run that did nothing wrong.
sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_BENCH=OFF
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && $(HEADLESS_ENV) ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ctest --output-on-failure -j $(JOBS) --timeout 600

# Every libFuzzer target, FUZZ_SECONDS each, starting from its committed corpus; leaks inside
# the libraries named in tests/lsan.supp are not the engine's.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVELMORA_FUZZ=ON -DVELMORA_SANITIZE=ON -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@for f in $$(cat $(FUZZ_BUILD)/fuzzers.txt); do \
	  corpus=tests/fuzz/$$f; work=$(FUZZ_BUILD)/corpus/$$f; log=$(FUZZ_BUILD)/$$f.log; mkdir -p $$work; \
	  echo "== $$f ($(FUZZ_SECONDS) s)"; \
	  if ! LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp $(FUZZ_BUILD)/fuzz/$$f $$work $$( [ -d $$corpus ] && echo $$corpus ) \
	      -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -artifact_prefix=$(FUZZ_BUILD)/$$f- >$$log 2>&1; then \
	    tail -n 60 $$log; echo "fuzz: $$f failed; the input is in $(FUZZ_BUILD)/$$f-*"; exit 1; \
	  fi; \
	  tail -n 1 $$log; \
	done

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
