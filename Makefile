# Thin wrapper over CMake: `make run` starts the tutorial, `make test` runs every test.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE ?= cmake
# Empty: the prefix the build was configured with (CMAKE_INSTALL_PREFIX, by default
# /usr/local). Given, it is used for this install alone and the cache keeps its own.
PREFIX ?=
DESTDIR ?=
# Warnings are errors where the tests run; a user's build only shows them.
TEST_CONFIG := -DSECTIII_WERROR=ON

.PHONY: all build run dos web web-bench test test-fast deps install uninstall pictures clean

all: build

build:
	@$(CMAKE) -S . -B $(BUILD) >/dev/null
	@$(CMAKE) --build $(BUILD) -j $(JOBS)

# Only the program itself, so that running it needs nothing the tests need.
run:
	@$(CMAKE) -S . -B $(BUILD) >/dev/null
	@$(CMAKE) --build $(BUILD) -j $(JOBS) --target sectiii
	@./$(BUILD)/sectiii

# The tutorial as a DOS program: $(BUILD)/dos/SECTIII.COM, built with the host's g++
# and binutils.
dos:
	@$(CMAKE) -S . -B $(BUILD) >/dev/null
	@$(CMAKE) --build $(BUILD) --target dos

# The tutorial as a web page: a static site in $(BUILD)/web/.
web:
	@$(CMAKE) -S . -B $(BUILD) >/dev/null
	@$(CMAKE) --build $(BUILD) -j $(JOBS) --target web

# Size, load time and idle processor time of the web page (Debian's python3 has
# the websocket module the measuring needs).
web-bench: web
	/usr/bin/python3 bench/web_measure.py --site $(BUILD)/web

deps:
	@tools/install-deps.sh

# The ordinary build's suite, then the same suite under ASan and UBSan.
test: deps
	@$(CMAKE) -S . -B $(BUILD) $(TEST_CONFIG) >/dev/null
	@$(CMAKE) --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)
	@$(CMAKE) -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON $(TEST_CONFIG) >/dev/null
	@$(CMAKE) --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure --no-tests=error -j $(JOBS)

test-fast: build
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

# Builds only what it installs: the program (stripped) and its manual page. Honours
# PREFIX and DESTDIR; CMake's manifest records what went where, for `uninstall`.
install:
	@$(CMAKE) -S . -B $(BUILD) >/dev/null
	@$(CMAKE) --build $(BUILD) -j $(JOBS) --target sectiii
	DESTDIR="$(DESTDIR)" $(CMAKE) --install $(BUILD) --strip $(if $(PREFIX),--prefix "$(PREFIX)")

# Removes what the last `make install` from this build put in place; under DESTDIR,
# the directories that leaves empty go too.
uninstall:
	@tools/uninstall.sh $(BUILD)/install_manifest.txt "$(DESTDIR)"

# The SVG pictures of the screens in docs/, drawn from the screen model.
pictures: build
	./$(BUILD)/render_screens docs

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
