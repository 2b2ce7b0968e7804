# The README's commands: `make run`, `make test` and `make install`.
BUILD ?= build
JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo
WERROR ?= OFF
PREFIX ?= /usr/local

.PHONY: run test install configure deps-run deps-test

# Looks for what the build needs, however it was installed; run as root it installs the Debian
# packages that bring what is missing, otherwise it names them and stops. `make run` needs the
# compiler, CMake and ncursesw; `make test` also GoogleTest, Google Benchmark, tmux,
# nlohmann-json (the tests read korvel-machine's JSON with it), libxml2, libpng and rsvg-convert
# (they parse, render and look at its surface map), groff, man, dpkg-dev, debhelper, lintian and
# git for the tests of the installation and the Debian package, qemu-img (qemu-utils) and libvhdi
# (python3-libvhdi, libvhdi-utils) for the tests that read exported images with other programs'
# readers, and strace and mkfs.ext4 (e2fsprogs) for the fault tests that stop a run at a chosen
# call and fill an ext4 file system.
deps-run deps-test:
	@missing=""; \
	need() { package=$$1; shift; "$$@" >/dev/null 2>&1 || missing="$$missing $$package"; }; \
	header() { printf '#include <%s>\n' "$$1" | $(CXX) -std=c++20 -E -x c++ - ; }; \
	need cmake command -v cmake; \
	need make command -v make; \
	need g++ command -v $(CXX); \
	need pkg-config command -v pkg-config; \
	need libncurses-dev pkg-config --exists ncursesw; \
	if [ "$@" = deps-test ]; then \
	  need libgtest-dev header gtest/gtest.h; \
	  need libgmock-dev header gmock/gmock.h; \
	  need libbenchmark-dev header benchmark/benchmark.h; \
	  need tmux command -v tmux; \
	  need nlohmann-json3-dev header nlohmann/json.hpp; \
	  need libxml2-dev pkg-config --exists libxml-2.0; \
	  need libpng-dev pkg-config --exists libpng; \
	  need librsvg2-bin command -v rsvg-convert; \
	  need groff-base command -v groff; \
	  need man-db command -v man; \
	  need dpkg-dev command -v dpkg-shlibdeps; \
	  need debhelper command -v dh; \
	  need lintian command -v lintian; \
	  need git command -v git; \
	  need qemu-utils command -v qemu-img; \
	  need python3-libvhdi /usr/bin/python3 -c 'import pyvhdi'; \
	  need libvhdi-utils command -v vhdiinfo; \
	  need strace command -v strace; \
	  need e2fsprogs test -x /sbin/mkfs.ext4 -o -x /usr/sbin/mkfs.ext4; \
	fi; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ] && command -v apt-get >/dev/null; then \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	  else echo "Missing:$$missing. On Debian, install them with:"; echo "  sudo apt-get install -y$$missing"; exit 1; fi; \
	fi

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKORVEL_WERROR=$(WERROR) >/dev/null

# Runs the program on its default machine, from run/, where it finds its help text and config.txt
# (the shipped help text always, the sample config.txt only until the user has one of their own).
# Only the program is built.
run: deps-run
	@$(MAKE) --no-print-directory configure
	cmake --build $(BUILD) -j $(JOBS) --target korvel
	@mkdir -p run
	@cp share/hlpa.txt run/
	@test -f run/config.txt || cp share/config.txt run/
	cd run && $(abspath $(BUILD))/korvel

test: deps-test
	@$(MAKE) --no-print-directory configure
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# `make install PREFIX=/usr DESTDIR=/tmp/stage`: the programs, their data, man pages and README.
install: deps-run
	@$(MAKE) --no-print-directory configure
	cmake --build $(BUILD) -j $(JOBS) --target korvel korvel-machine
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)
