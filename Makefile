# Thin wrapper over CMake: `make play` runs the game, `make test` runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build play test bench clean

all: build

$(BUILD)/CMakeCache.txt:
	./tools/install-deps.sh
	cmake -S . -B $(BUILD) -G "Unix Makefiles" $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

play: build
	cd $(BUILD)/run && ../mudglider

test: build
	./tools/install-deps.sh --test
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/*_bench; do echo "== $$b"; $$b; done
	@echo "== tests/bench/terminal_idle.sh"; bash tests/bench/terminal_idle.sh $(BUILD)

clean:
	rm -rf $(BUILD)
