# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
PACKAGES := cmake g++ make pkg-config libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev tmux nlohmann-json3-dev

.PHONY: run test build deps

# Installs the system packages that are missing when run as root; otherwise names them and stops.
deps:
	@missing=""; for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	  else echo "Missing packages. Install them with:"; echo "  sudo apt-get install -y$$missing"; exit 1; fi; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# Runs the program on its default machine, from run/, where it finds its help text and config.txt
# (the shipped help text always, the sample config.txt only until the user has one of their own).
run: build
	@mkdir -p run
	@cp share/hlpa.txt run/
	@test -f run/config.txt || cp share/config.txt run/
	cd run && ../$(BUILD)/korvel

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
