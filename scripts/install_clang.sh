#!/usr/bin/env bash
# Installs Debian's clang 19 with its runtime libraries (libFuzzer and the
# sanitizers) when they are missing. Only the fuzz targets need it; `make
# test` never does. Clang 19 rather than the distribution's default: older
# clang cannot compile std::expected from GCC 12's library.
set -euo pipefail

CLANG="${CLANG:-clang++-19}"
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$probe/probe.cpp"
if command -v "$CLANG" >/dev/null 2>&1 &&
   "$CLANG" -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null; then
  exit 0
fi
PACKAGES=(clang-19 libclang-rt-19-dev)
echo "install_clang: installing ${PACKAGES[*]}"
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${PACKAGES[@]}" >/dev/null
"$CLANG" -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe"
