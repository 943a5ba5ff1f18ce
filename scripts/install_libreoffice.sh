#!/usr/bin/env bash
# Installs a headless LibreOffice (writer, calc, impress) when `soffice` is
# missing. Only `make check-office` needs it; `make test` never does.
set -euo pipefail

if command -v soffice >/dev/null 2>&1; then
  exit 0
fi
PACKAGES=(libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui)
echo "install_libreoffice: installing ${PACKAGES[*]}"
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${PACKAGES[@]}" >/dev/null
command -v soffice >/dev/null
