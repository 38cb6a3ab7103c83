# Thin wrapper over CMake: `make run` starts the tutorial, `make test` runs every test.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE ?= cmake
PREFIX ?= /usr/local
CONFIG := -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all build run web web-bench test test-fast deps install pictures clean

all: build

build:
	@$(CMAKE) -S . -B $(BUILD) $(CONFIG) >/dev/null
	@$(CMAKE) --build $(BUILD) -j $(JOBS)

# Only the program itself, so that running it needs nothing the tests need.
run:
	@$(CMAKE) -S . -B $(BUILD) $(CONFIG) >/dev/null
	@$(CMAKE) --build $(BUILD) -j $(JOBS) --target sectiii
	@./$(BUILD)/sectiii

# The tutorial as a web page: a static site in $(BUILD)/web/.
web:
	@$(CMAKE) -S . -B $(BUILD) $(CONFIG) >/dev/null
	@$(CMAKE) --build $(BUILD) -j $(JOBS) --target web

# Size, load time and idle processor time of the web page (Debian's python3 has
# the websocket module the measuring needs).
web-bench: web
	/usr/bin/python3 bench/web_measure.py --site $(BUILD)/web

deps:
	@tools/install-deps.sh

# The ordinary build's suite, then the same suite under ASan and UBSan.
test: deps build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@$(CMAKE) -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON >/dev/null
	@$(CMAKE) --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

test-fast: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Honours PREFIX (default /usr/local) and DESTDIR.
install: build
	@$(CMAKE) -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@$(CMAKE) --build $(BUILD) -j $(JOBS)
	DESTDIR=$(DESTDIR) $(CMAKE) --install $(BUILD)

# The SVG pictures of the screens in docs/, drawn from the screen model.
pictures: build
	./$(BUILD)/render_screens docs

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
