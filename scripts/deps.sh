#!/usr/bin/env bash
# Installs the Debian packages KYO needs to build, run and test, when any is
# missing. Prints what it installs; does nothing when all is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-multimedia-dev qt6-translations-l10n libgl-dev
  libsqlite3-dev libzip-dev libsodium-dev gettext
  libgtest-dev libgmock-dev libbenchmark-dev
  python3-dbfread python3-openpyxl xvfb xauth zip unzip
  fonts-liberation poppler-utils qpdf zlib1g-dev libxlsxwriter-dev
  desktop-file-utils appstream lintian dpkg-dev fakeroot file
  ledger hledger
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
