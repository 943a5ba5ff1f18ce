# The project's commands. `make test` and `make convert FILE=...` install what
# is missing first, so they work on a fresh machine.
#
# PYTHON is the interpreter the module is built for. The Python packages the
# tests need go into a virtual environment of the project made from it
# (build/venv-<tag>, one per interpreter), so an interpreter whose packages
# the system manages is never changed; every target runs that environment's
# python. Build output goes to stderr: `make convert FILE=x > x.md` writes
# only the Markdown. The Python tests run on JOBS worker processes
# (pytest-xdist), as the C++ tests do.
PYTHON ?= python3
BUILD_DIR ?= build/dev
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PYTHON_TAG := $(shell $(PYTHON) -c 'import hashlib, sys; print("py%d.%d-%s" % (sys.version_info[0], sys.version_info[1], hashlib.sha1(sys.executable.encode()).hexdigest()[:8]))')
VENV ?= build/venv-$(PYTHON_TAG)
VENV_PYTHON = $(CURDIR)/$(VENV)/bin/python
# The environment sees the interpreter's own packages, so pytest would load
# every plugin installed there (a benchmark plugin warns under xdist); the
# suite loads only the plugin it uses.
PYTEST = PYTEST_DISABLE_PLUGIN_AUTOLOAD=1 $(VENV_PYTHON) -m pytest -p xdist -p no:cacheprovider

.PHONY: setup setup-build build module test test-asan convert clean check-office fuzz fuzz-ci bench

setup:
	@PYTHON="$(PYTHON)" VENV="$(VENV)" bash scripts/setup.sh >&2

# What building the module needs, without the Python packages of the tests.
setup-build:
	@PYTHON="$(PYTHON)" VENV="$(VENV)" bash scripts/setup.sh build >&2

# CPP_TESTS=OFF builds the module alone and runs the Python tests only: CI
# runs the C++ tests once, in the sanitizer build.
CPP_TESTS ?= ON
CONFIGURE = cmake -S . -B $(BUILD_DIR) -G Ninja -DPython_EXECUTABLE=$(VENV_PYTHON) -DQUORVANE_TESTS=$(CPP_TESTS) \
	$(CMAKE_FLAGS) >/dev/null

# Everything: the module, the C++ tests and the fuzz targets' replays.
build: setup
	@$(CONFIGURE)
	@cmake --build $(BUILD_DIR) -j $(JOBS) >&2

# The extension module alone, which is all `make convert` runs.
module: setup-build
	@$(CONFIGURE)
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target _quorvane >&2

test: build
	@$(VENV_PYTHON) scripts/check_includes.py
	@if [ "$(CPP_TESTS)" = ON ]; then cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS); fi
	@PYTHONPATH=$(CURDIR)/$(BUILD_DIR)/python $(PYTEST) -q -n $(JOBS) tests/python

# The whole suite on a build with AddressSanitizer and UndefinedBehaviorSanitizer.
# The interpreter itself is not instrumented, so the sanitizer runtime is
# preloaded; leaks are reported for our own code through the suppressions file
# (the interpreter's own allocations at exit are not ours to report). The
# sweeps over the corpus take a fixed sample of it here, the first document of
# each folder sorted by name and every ASAN_CORPUS_SAMPLE-th after it (the
# normal build's `make test` takes every document): 4, unless
# QUORVANE_CORPUS_SAMPLE is set, in the environment or on the command line.
ASAN_CORPUS_SAMPLE ?= $(or $(QUORVANE_CORPUS_SAMPLE),4)
ASAN_DIR ?= build/asan
ASAN_LIB = $(shell $(CXX) -print-file-name=libasan.so)
UBSAN_LIB = $(shell $(CXX) -print-file-name=libubsan.so)
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_odr_violation=0 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# The sanitizer build is optimised lightly and keeps line tables only: enough
# for reports with file and line, and it compiles in less than half the time
# of a full debug build at -O2.
ASAN_CXX_FLAGS = -O1 -g1 -DNDEBUG

test-asan: setup
	@cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(ASAN_CXX_FLAGS)" -DQUORVANE_SANITIZE=ON \
		-DPython_EXECUTABLE=$(VENV_PYTHON) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS) >&2
	@cd $(ASAN_DIR) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)
	@$(SANITIZER_ENV) ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_odr_violation=0:malloc_context_size=3 LD_PRELOAD="$(ASAN_LIB) $(UBSAN_LIB)" PYTHONMALLOC=malloc \
		QUORVANE_CORPUS_SAMPLE=$(ASAN_CORPUS_SAMPLE) PYTHONPATH=$(CURDIR)/$(ASAN_DIR)/python $(PYTEST) -q -n $(JOBS) tests/python

# The format is FORMAT when given, else the file's extension when it names
# one ("report.csv" is CSV: CSV text has no mark in its bytes), else what the
# bytes show.
# Without FILE it prints its usage before building anything.
FORMAT ?=
convert:
	@test -n "$(FILE)" || (echo "usage: make convert FILE=path/to/document [FORMAT=csv]" >&2; exit 2)
	@$(MAKE) --no-print-directory module
	@PYTHONPATH=$(CURDIR)/$(BUILD_DIR)/python $(VENV_PYTHON) scripts/convert.py "$(FILE)" "$(FORMAT)"

# Opens every package made from Markdown in LibreOffice (installed when
# missing). Slow; not part of `make test`.
check-office: build
	@bash scripts/install_libreoffice.sh
	@PYTHONPATH=$(CURDIR)/$(BUILD_DIR)/python $(VENV_PYTHON) scripts/check_office.py

# Every office benchmark against its peers, written to bench/RESULTS.md. The
# peers live in bench/.venv, created here; the module is the release build.
# ONLY=PART runs one part: markdown, scripts, or one bench script by its name.
# The benchmarks read the corpus: without it (or with an unknown PART) the
# run stops before building anything.
BENCH_VENV = bench/.venv
BENCH_PEERS = python-calamine openpyxl python-docx python-pptx "markitdown[docx,pptx,xlsx]" pypdfium2 pdfplumber pymupdf4llm
BENCH_ARGS = $(if $(ONLY),--only $(ONLY))

bench:
	@$(PYTHON) bench/run.py --check-corpus $(BENCH_ARGS)
	@$(MAKE) --no-print-directory build
	@test -x $(BENCH_VENV)/bin/python || $(PYTHON) -m venv $(BENCH_VENV)
	@$(BENCH_VENV)/bin/python -m pip install -q --disable-pip-version-check $(BENCH_PEERS)
	@PYTHONPATH=$(CURDIR)/$(BUILD_DIR)/python $(BENCH_VENV)/bin/python bench/run.py $(BENCH_ARGS)

# Builds the fuzz targets of fuzz/ and runs each for SECONDS seconds (default 60).
# The set-up comes first: the seeds are made with the project's Python.
fuzz: setup-build
	@JOBS=$(JOBS) PYTHON=$(VENV_PYTHON) bash scripts/fuzz.sh $(or $(SECONDS),60)

# What CI runs: every fuzz target for FUZZ_CI_SECONDS (default 30) from its
# seeds, with a fixed random seed; any crash, leak, hang or broken invariant
# fails it. .ci/run gives each target less, to keep the whole run on a
# two-core machine within its time.
FUZZ_CI_SECONDS ?= 30
fuzz-ci: setup-build
	@JOBS=$(JOBS) FUZZ_FLAGS=-seed=1 PYTHON=$(VENV_PYTHON) bash scripts/fuzz.sh $(FUZZ_CI_SECONDS)

clean:
	rm -rf build
