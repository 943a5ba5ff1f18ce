#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (every fuzz/<name>_fuzzer.cpp) with
# clang into build/fuzz and runs each for the given number of seconds,
# starting from its committed seeds (fuzz/seeds/<name>/), its saved
# regression inputs (tests/fixtures/fuzz-regressions/<name>/) and, where
# fuzz/make_seeds.py knows the target, a working set made from the corpus.
# Installs a clang that can build them when none is there. Crashes land in
# build/fuzz/artifacts/<name>/; keep each one as a regression file in
# tests/fixtures/fuzz-regressions/<name>/.
#
#   scripts/fuzz.sh [seconds per target] [name ...]
#
# FUZZ_FLAGS adds libFuzzer options to every run (make fuzz-ci fixes -seed).
# JOBS (default: the number of cores) is how many compile jobs the build
# runs; the targets then run side by side, as many as JOBS and at most four.
# The script ends with a line "fuzz: N passed, M failed".
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
RUN_SECONDS="${1:-60}"
shift || true
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
  for source in "$ROOT"/fuzz/*_fuzzer.cpp; do
    name="$(basename "$source" .cpp)"
    TARGETS+=("${name%_fuzzer}")
  done
fi
JOBS="${JOBS:-$(nproc)}"
PYTHON="${PYTHON:-python3}"

# libstdc++'s std::expected needs clang 19 or newer; the fuzzer runtime comes
# in its own package.
CLANG_VERSION=19
CXX_FUZZ="clang++-${CLANG_VERSION}"
if ! command -v "$CXX_FUZZ" >/dev/null || ! dpkg-query -W -f='${Status}' "libclang-rt-${CLANG_VERSION}-dev" 2>/dev/null | grep -q "install ok installed"; then
  echo "fuzz: installing clang-${CLANG_VERSION}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "clang-${CLANG_VERSION}" "libclang-rt-${CLANG_VERSION}-dev" >/dev/null
fi

# Every library instrumented for the fuzzer; the targets link libFuzzer.
OUT="$ROOT/build/fuzz"
mkdir -p "$OUT"

# qpdf 11's JSON.hh defines JSON_array's virtual destructor inline over a
# vector of the still incomplete JSON, which clang rejects from C++20 on (GCC
# accepts it). The fuzz build reads a copy in which that destructor is only
# declared: libqpdf holds its definition and vtable, and our code never
# destroys one.
QPDF_JSON=/usr/include/qpdf/JSON.hh
QPDF_FIX_FLAGS=""
if [ -f "$QPDF_JSON" ] && grep -q "virtual ~JSON_array() = default;" "$QPDF_JSON"; then
  mkdir -p "$OUT/qpdf-fix/qpdf"
  sed 's/virtual ~JSON_array() = default;/virtual ~JSON_array();/' "$QPDF_JSON" >"$OUT/qpdf-fix/qpdf/JSON.hh"
  QPDF_FIX_FLAGS="-isystem $OUT/qpdf-fix"
fi
cmake -S "$ROOT" -B "$OUT" -G Ninja -DCMAKE_C_COMPILER="clang-${CLANG_VERSION}" -DCMAKE_CXX_COMPILER="$CXX_FUZZ" \
  -DCMAKE_BUILD_TYPE=Fuzz -DQUORVANE_FUZZ=ON -DQUORVANE_TESTS=OFF -DPython_EXECUTABLE="$(command -v "$PYTHON")" \
  -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined $QPDF_FIX_FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
build_targets=()
for target in "${TARGETS[@]}"; do build_targets+=("${target}_fuzzer"); done
# The whole build log goes to build.log; every 40th step is shown, so a long
# build shows that it moves.
echo "fuzz: building ${build_targets[*]} with $JOBS jobs"
if ! cmake --build "$OUT" -j "$JOBS" --target "${build_targets[@]}" 2>&1 | tee "$OUT/build.log" \
  | awk '/^\[[0-9]+\/[0-9]+\]/ { if (++steps % 40 == 0) { print "fuzz: build step " $1; fflush() } }'; then
  tail -n 40 "$OUT/build.log"
  echo "fuzz: 0 passed, ${#TARGETS[@]} failed (the build failed)"
  exit 1
fi

seed_corpus() {
  local target="$1" corpus="$OUT/corpus/$1"
  mkdir -p "$corpus"
  [ -d "$ROOT/fuzz/seeds/$target" ] && cp "$ROOT/fuzz/seeds/$target"/* "$corpus"/
  [ -d "$ROOT/tests/fixtures/fuzz-regressions/$target" ] && cp "$ROOT/tests/fixtures/fuzz-regressions/$target"/* "$corpus"/
  # With the module built, the Markdown targets also start from its output.
  PYTHONPATH="$ROOT/build/dev/python${PYTHONPATH:+:$PYTHONPATH}" "$PYTHON" "$ROOT/fuzz/make_seeds.py" "$target" "$corpus"
}

# Targets run side by side, one per core and at most four at once (each may
# take up to its 2 GB memory limit); each keeps its own time, log and
# artifacts, and the logs are shown in target order once all have ended.
RUN_JOBS="$JOBS"
[ "$RUN_JOBS" -gt 4 ] && RUN_JOBS=4

# A target whose seeding fails is not run and counts as failed.
run_target() {
  local target="$1"
  if ! seed_corpus "$target" >"$OUT/$target.seeding.log" 2>&1; then
    echo "fuzz: making the seeds of ${target} failed" >>"$OUT/$target.seeding.log"
    echo 1 >"$OUT/$target.status"
    return
  fi
  mkdir -p "$OUT/artifacts/$target"
  # shellcheck disable=SC2086
  "$OUT/fuzz/${target}_fuzzer" "$OUT/corpus/$target" -max_total_time="$RUN_SECONDS" -rss_limit_mb=2048 -timeout=10 ${FUZZ_FLAGS:-} \
    -max_len=262144 -artifact_prefix="$OUT/artifacts/$target/" -print_final_stats=1 >"$OUT/$target.log" 2>&1 \
    && echo 0 >"$OUT/$target.status" || echo 1 >"$OUT/$target.status"
}

for target in "${TARGETS[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$RUN_JOBS" ]; do wait -n || true; done
  rm -f "$OUT/$target.status" "$OUT/$target.log"
  echo "fuzz: running ${target}_fuzzer for ${RUN_SECONDS}s"
  run_target "$target" &
done
wait

status=0
passed=0
failed=0
for target in "${TARGETS[@]}"; do
  cat "$OUT/$target.seeding.log" 2>/dev/null || true
  tail -n 30 "$OUT/$target.log" 2>/dev/null || true
  if [ "$(cat "$OUT/$target.status" 2>/dev/null)" = "0" ]; then
    passed=$((passed + 1))
  else
    status=1
    failed=$((failed + 1))
    echo "fuzz: ${target}_fuzzer failed"
  fi
done
echo "fuzz: $passed passed, $failed failed"
exit $status
