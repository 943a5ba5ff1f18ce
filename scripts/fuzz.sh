#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ and runs each for the given number of
# seconds. The package-layer targets (xml, zip) compile their sources
# directly; the office targets link the office libraries, built once with
# clang into build/fuzz/lib. Installs a clang that can build them when none
# is there. Crashes land in build/fuzz/artifacts/<target>/; keep each one as
# a regression file in tests/fixtures/fuzz-regressions/<target>/.
#
#   scripts/fuzz.sh [seconds per target] [target ...]
#
# FUZZ_FLAGS adds libFuzzer options to every run (make fuzz-ci fixes -seed).
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
RUN_SECONDS="${1:-60}"
shift || true
TARGETS=("$@")
OFFICE_TARGETS=(csv patch_json markdown_parse extract_ir_json markdown_from_bytes tables_ir create_document patch_docx)
PDF_SOURCE_TARGETS=(pdf_markdown)
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=(xml zip "${OFFICE_TARGETS[@]}" "${PDF_SOURCE_TARGETS[@]}")
JOBS="${JOBS:-4}"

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

OUT="$ROOT/build/fuzz"
mkdir -p "$OUT"
SOURCES=(
  "$ROOT"/core/src/xml/*.cpp "$ROOT"/core/src/zip/*.cpp "$ROOT"/core/src/opc/*.cpp
  "$ROOT"/core/src/errors.cpp "$ROOT"/core/src/sniff_format.cpp "$ROOT"/core/src/unicode_text.cpp
)
LIBS=(-ldeflate $(pkg-config --libs icu-uc))
FLAGS=(-std=c++2b -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -I"$ROOT/core/include" -I"$ROOT/core/src")

is_office_target() {
  local name
  for name in "${OFFICE_TARGETS[@]}"; do [ "$name" = "$1" ] && return 0; done
  return 1
}

# The office libraries, instrumented for the fuzzer, built once (ninja keeps
# them up to date on later runs).
OFFICE_LIBS_BUILT=""
build_office_libraries() {
  [ -n "$OFFICE_LIBS_BUILT" ] && return
  cmake -S "$ROOT" -B "$OUT/lib" -G Ninja -DCMAKE_C_COMPILER="clang-${CLANG_VERSION}" -DCMAKE_CXX_COMPILER="$CXX_FUZZ" \
    -DCMAKE_BUILD_TYPE=Fuzz -DQUORVANE_TESTS=OFF -DPython_EXECUTABLE="$(command -v python3)" \
    -DCMAKE_CXX_FLAGS="-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
    >/dev/null
  cmake --build "$OUT/lib" -j "$JOBS" --target qv_markdown >/dev/null
  OFFICE_LIBS_BUILT=1
}

OFFICE_INCLUDES=(-I"$ROOT/core/include" -I"$ROOT/docx/include" -I"$ROOT/pptx/include" -I"$ROOT/xlsx/include"
                 -I"$ROOT/markdown/include")
build_target() {
  local target="$1"
  if [ "$target" = pdf_markdown ]; then
    # The Markdown stage of the PDF side needs only its own sources and the
    # Unicode helpers of core.
    "$CXX_FUZZ" "${FLAGS[@]}" -I"$ROOT/pdf/include" -I"$ROOT/pdf/src" "$ROOT"/pdf/src/markdown/*.cpp \
      "$ROOT/core/src/unicode_text.cpp" "$ROOT/fuzz/${target}_fuzzer.cpp" \
      $(pkg-config --libs libpcre2-8 icu-uc) -o "$OUT/${target}_fuzzer"
  elif is_office_target "$target"; then
    build_office_libraries
    "$CXX_FUZZ" -std=c++2b -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined \
      -fno-sanitize-recover=undefined "${OFFICE_INCLUDES[@]}" "$ROOT/fuzz/${target}_fuzzer.cpp" \
      "$OUT"/lib/markdown/libqv_markdown.a "$OUT"/lib/xlsx/libqv_xlsx.a "$OUT"/lib/pptx/libqv_pptx.a \
      "$OUT"/lib/docx/libqv_docx.a "$OUT"/lib/core/libqv_core.a \
      $(pkg-config --libs libdeflate libpcre2-8 icu-uc icu-i18n) -lpthread -o "$OUT/${target}_fuzzer"
  else
    "$CXX_FUZZ" "${FLAGS[@]}" "${SOURCES[@]}" "$ROOT/fuzz/${target}_fuzzer.cpp" "${LIBS[@]}" -o "$OUT/${target}_fuzzer"
  fi
}

seed_corpus() {
  local target="$1" corpus="$OUT/corpus/$1"
  mkdir -p "$corpus"
  if is_office_target "$target"; then
    # With the module built, the Markdown targets also start from its output.
    PYTHONPATH="$ROOT/build/dev/python${PYTHONPATH:+:$PYTHONPATH}" python3 "$ROOT/fuzz/make_seeds.py" "$target" "$corpus"
  fi
  case "$target" in
    xml) cp "$ROOT"/fuzz/seeds/xml/* "$corpus"/ ;;
    zip)
      # Small real packages make good starting points.
      local shared="$ROOT/../shared/corpus"
      if [ -d "$shared" ]; then
        find "$shared/docx" "$shared/xlsx" "$shared/pptx" -maxdepth 1 -type f -size -64k -exec cp {} "$corpus"/ \;
      fi
      # Tiny archives of each shape let the fuzzer reach the record parsing fast.
      python3 - "$corpus" <<'PY'
import io, sys, zipfile
folder = sys.argv[1]
shapes = {
    "stored": dict(compression=zipfile.ZIP_STORED),
    "deflated": dict(compression=zipfile.ZIP_DEFLATED),
    "zip64": dict(compression=zipfile.ZIP_DEFLATED, force_zip64=True),
}
for label, options in shapes.items():
    buffer = io.BytesIO()
    force = options.pop("force_zip64", False)
    with zipfile.ZipFile(buffer, "w", **options) as archive:
        archive.writestr("[Content_Types].xml", '<Types><Default Extension="xml" ContentType="a"/></Types>')
        with archive.open("word/document.xml", "w", force_zip64=force) as entry:
            entry.write(b"<w:document><w:t>x</w:t></w:document>")
        archive.writestr("word/_rels/document.xml.rels", '<Relationships><Relationship Id="r" Target="../a.xml"/></Relationships>')
    open(f"{folder}/tiny-{label}.zip", "wb").write(buffer.getvalue())
PY
      ;;
  esac
  if [ -d "$ROOT/tests/fixtures/fuzz-regressions/$target" ]; then
    find "$ROOT/tests/fixtures/fuzz-regressions/$target" -type f -exec cp {} "$corpus"/ \;
  fi
}

status=0
passed=0
failed=0
for target in "${TARGETS[@]}"; do
  echo "fuzz: building ${target}_fuzzer"
  build_target "$target"
  seed_corpus "$target"
  mkdir -p "$OUT/artifacts/$target"
  echo "fuzz: running ${target}_fuzzer for ${RUN_SECONDS}s"
  # shellcheck disable=SC2086
  "$OUT/${target}_fuzzer" "$OUT/corpus/$target" -max_total_time="$RUN_SECONDS" -rss_limit_mb=2048 -timeout=10 ${FUZZ_FLAGS:-} \
    -max_len=262144 -artifact_prefix="$OUT/artifacts/$target/" -print_final_stats=1 >"$OUT/$target.log" 2>&1 && passed=$((passed + 1)) || { status=1; failed=$((failed + 1)); }
  tail -n 30 "$OUT/$target.log"
done
echo "fuzz: $passed passed, $failed failed"
exit $status
