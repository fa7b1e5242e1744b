# Thin wrapper over CMake: `make play` runs the game, `make test` runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# The checked build: clang with AddressSanitizer, UndefinedBehaviorSanitizer and the fuzz targets.
CHECKED ?= build-checked
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= $(JOBS)

.PHONY: all build play test bench sanitize fuzz checked clean

all: build

$(BUILD)/CMakeCache.txt:
	./tools/install-deps.sh
	cmake -S . -B $(BUILD) -G "Unix Makefiles" $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

play: build
	cd $(BUILD)/run && ../mudglider

# The game in its own window (SDL2), from the same game folder.
.PHONY: window
window: build
	cd $(BUILD)/run && ../mudglider-window

test: build
	./tools/install-deps.sh --test
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/*_bench; do echo "== $$b"; $$b; done
	@echo "== tests/bench/terminal_idle.sh"; bash tests/bench/terminal_idle.sh $(BUILD)

$(CHECKED)/CMakeCache.txt:
	./tools/install-deps.sh --checked
	CC=clang CXX=clang++ cmake -S . -B $(CHECKED) -G "Unix Makefiles" -DMG_FUZZ=ON $(CMAKE_FLAGS)

checked: $(CHECKED)/CMakeCache.txt
	./tools/install-deps.sh --checked
	cmake --build $(CHECKED) -j $(JOBS)

# Unit, scenario and corpus-replay tests under the sanitizers (the end-to-end tests run in
# `make test`: they drive the same code through a real terminal).
sanitize: checked
	cd $(CHECKED) && ctest --output-on-failure -j $(JOBS) -LE e2e

# Each fuzz target for FUZZ_SECONDS, FUZZ_PARALLEL at a time; new inputs and any crash go under
# $(CHECKED)/fuzz/.
fuzz: checked
	./tools/run-fuzz.sh $(CHECKED) $(FUZZ_SECONDS) $(FUZZ_PARALLEL)

clean:
	rm -rf $(BUILD) $(CHECKED)
