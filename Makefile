# The project's commands. `make test` and `make convert FILE=...` install what
# is missing first, so they work on a fresh machine.
PYTHON ?= python3
BUILD_DIR ?= build/dev
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: setup build test test-cpp test-python convert clean

setup:
	@bash scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DPython_EXECUTABLE=$$(command -v $(PYTHON)) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@PYTHONPATH=$(CURDIR)/$(BUILD_DIR)/python $(PYTHON) -m pytest -q tests/python

convert: build
	@test -n "$(FILE)" || (echo "usage: make convert FILE=path/to/document" >&2; exit 2)
	@PYTHONPATH=$(CURDIR)/$(BUILD_DIR)/python $(PYTHON) -c 'import sys, _quorvane; sys.stdout.write(_quorvane.markdown_from_bytes(open(sys.argv[1], "rb").read()))' "$(FILE)"

clean:
	rm -rf build
