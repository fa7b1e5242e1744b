# Thin wrapper over CMake: `make play` runs the game, `make test` runs every test, `make install`
# installs the game (PREFIX, DESTDIR) and `make deb` builds its Debian package.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# The checked build: clang with AddressSanitizer, UndefinedBehaviorSanitizer and the fuzz targets.
CHECKED ?= build-checked
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= $(JOBS)

# Installing: the prefix the game is built for (its images are looked for there) and an
# optional staging root. The packages are built apart, for /usr, without the tests, with the
# compiler and linker flags Debian builds its packages with (dpkg-buildflags, every hardening
# feature on); MAINTAINER names the packager (default: the signer of tools/debian/changelog).
PREFIX ?= /usr/local
DESTDIR ?=
DEB_BUILD ?= build-deb
MAINTAINER ?=

.PHONY: all build play test bench sanitize fuzz checked clean install deb web test-web play-web

all: build

$(BUILD)/CMakeCache.txt:
	./tools/install-deps.sh
	cmake -S . -B $(BUILD) -G "Unix Makefiles" $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Only the game and its images; the build tree's game plays in $(BUILD)/run/.
play: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target mudglider run_folder
	$(BUILD)/mudglider

install: $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS) --target installed_files
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)

# The table's package carries the browser build's page, so the page is built first.
deb: web
	./tools/install-deps.sh --deb
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	cmake -S . -B $(DEB_BUILD) -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=None \
	    -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF \
	    -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	    -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	    -DMG_MAINTAINER="$(MAINTAINER)" -DMG_TABLE_PAGE_FROM="$(abspath $(WEB_BUILD))" $(CMAKE_FLAGS)
	cmake --build $(DEB_BUILD) -j $(JOBS)
	rm -f $(DEB_BUILD)/*.deb
	cd $(DEB_BUILD) && cpack -G DEB
	@ls $(DEB_BUILD)/*.deb

# The game in its own window (SDL2), from the same game folder.
.PHONY: window
window: build
	cd $(BUILD)/run && ../mudglider-window

test: build
	./tools/install-deps.sh --test
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/*_bench; do echo "== $$b"; $$b; done
	@echo "== $(BUILD)/race_frames_bench 1 xterm-256color 100"; $(BUILD)/race_frames_bench 1 xterm-256color 100
	@echo "== tests/bench/terminal_idle.sh"; bash tests/bench/terminal_idle.sh $(BUILD)
	@echo "== tests/bench/window_idle.sh"; bash tests/bench/window_idle.sh $(BUILD)
	@echo "== tests/bench/window_latency.sh"; bash tests/bench/window_latency.sh $(BUILD)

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

# The browser build: emscripten (Debian's, with the machine's Node.js) into $(WEB_BUILD)/, whose
# top holds the page to serve. `make play-web` serves it on this machine at WEB_PORT.
WEB_BUILD ?= build-web
WEB_PORT ?= 8080
WEB_ENV = NODE_PATH=/usr/share/nodejs

$(WEB_BUILD)/CMakeCache.txt:
	./tools/install-deps.sh --web
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release $(WEB_CMAKE_FLAGS)

web: $(WEB_BUILD)/CMakeCache.txt
	./tools/install-deps.sh --web
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# The unit and scenario tests under node, then the page in headless Chromium.
test-web: web $(BUILD)/CMakeCache.txt
	./tools/install-deps.sh --web-test
	cmake --build $(BUILD) -j $(JOBS) --target mudglider-table mudglider-hall run_folder
	cd $(WEB_BUILD) && ctest --output-on-failure

# Exactly the page's files to serve, in $(WEB_BUILD)/dist/ (copy them to any static web host).
.PHONY: dist-web
dist-web: web
	$(WEB_ENV) cmake --build $(WEB_BUILD) --target dist
	@ls $(WEB_BUILD)/dist

# The network table from the build tree: the game served to browsers on this machine's network
# (TABLE_LISTEN), its page from the browser build. The host's terminal shows how to join.
TABLE_LISTEN ?= 0.0.0.0:8437
.PHONY: table
table: $(BUILD)/CMakeCache.txt web
	cmake --build $(BUILD) -j $(JOBS) --target mudglider-table run_folder
	$(BUILD)/mudglider-table --page $(WEB_BUILD) --listen $(TABLE_LISTEN)

# The hall from the build tree: a landing page at HALL_LISTEN where one button opens a table,
# each table a mudglider-table of its own; the tables' folders are made in $(BUILD)/hall/.
HALL_LISTEN ?= 0.0.0.0:8436
.PHONY: hall
hall: $(BUILD)/CMakeCache.txt web
	cmake --build $(BUILD) -j $(JOBS) --target mudglider-hall mudglider-table run_folder
	mkdir -p $(BUILD)/hall
	$(BUILD)/mudglider-hall --page $(WEB_BUILD) --listen $(HALL_LISTEN) --dir $(BUILD)/hall

play-web: web
	@echo "Mud Glider is at http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops the server)"
	node tests/web/serve.mjs $(WEB_BUILD)/dist $(WEB_PORT)

# Removes what the builds made. The build tree's game keeps the player's GLID.CFG and saved
# games in $(BUILD)/run/: those stay (rm -rf $(BUILD) removes them too).
clean:
	if [ -f $(BUILD)/Makefile ]; then cmake --build $(BUILD) --target clean; fi
	rm -rf $(CHECKED) $(DEB_BUILD) $(WEB_BUILD)
