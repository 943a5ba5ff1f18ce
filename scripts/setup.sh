#!/usr/bin/env bash
# Installs what building and testing need, and only what is missing.
# Safe to run again: every step checks first. `setup.sh build` leaves out the
# Python packages of the tests (what `make convert` needs is the module only).
#
# PYTHON (default python3) is the interpreter the module is built for. With
# VENV set, the Python packages go into that virtual environment of the
# project, made from PYTHON (with the interpreter's own packages visible), so
# an interpreter whose packages the system manages is never changed.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  libdeflate-dev libpcre2-dev libicu-dev libqpdf-dev libfreetype-dev libgtest-dev zlib1g-dev
  qpdf poppler-utils python3-venv python3-dev
)
PIP_PACKAGES=(
  "pytest>=7"
  "pytest-xdist>=3"
  "scikit-build-core>=0.10"
  "python-docx>=1.1"
  "python-pptx>=1.0"
  "openpyxl>=3.1"
  "docling-core==2.69.0"
  "numpy"
  "reportlab>=4"
  "fonttools>=4"
  "pypdfium2>=4"
)

missing_apt=()
for pkg in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing_apt+=("$pkg")
done
if ((${#missing_apt[@]})); then
  echo "setup: installing ${missing_apt[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing_apt[@]}" >/dev/null
fi

PYTHON="${PYTHON:-python3}"
if [ -n "${VENV:-}" ]; then
  if [ ! -x "$VENV/bin/python" ]; then
    echo "setup: creating the virtual environment $VENV"
    "$PYTHON" -m venv --system-site-packages "$VENV"
  fi
  PYTHON="$VENV/bin/python"
fi
if [ "${1:-}" = "build" ]; then
  exit 0
fi
missing_pip=$("$PYTHON" - "${PIP_PACKAGES[@]}" <<'PY'
import sys
from importlib import metadata
try:
    from packaging.requirements import Requirement
except ImportError:
    Requirement = None
missing = []
for spec in sys.argv[1:]:
    if Requirement is None:
        name = spec.split("=")[0].split(">")[0].split("<")[0]
        try:
            metadata.version(name)
        except metadata.PackageNotFoundError:
            missing.append(spec)
        continue
    req = Requirement(spec)
    try:
        version = metadata.version(req.name)
    except metadata.PackageNotFoundError:
        missing.append(spec)
        continue
    if req.specifier and not req.specifier.contains(version, prereleases=True):
        missing.append(spec)
print(" ".join(missing))
PY
)
if [ -n "$missing_pip" ]; then
  echo "setup: pip installing $missing_pip"
  # shellcheck disable=SC2086
  "$PYTHON" -m pip install -q --disable-pip-version-check $missing_pip
fi
