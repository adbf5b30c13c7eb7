#!/usr/bin/env bash
# Installs every Debian package the build and the tests need; does nothing when all are present.
set -euo pipefail
packages=(
  build-essential cmake pkg-config git
  zlib1g-dev libjpeg62-turbo-dev libfreetype-dev libfontconfig1-dev libicu-dev libtiff-dev
  libfltk1.3-dev libgtest-dev libgmock-dev
  qpdf poppler-utils mupdf-tools ghostscript img2pdf libtiff-tools imagemagick libjpeg-turbo-progs
  fonts-liberation fonts-dejavu-core fontconfig xvfb xauth bc
  fig2dev xfig-libs emf2svg librsvg2-bin
  clang libclang-rt-dev
  netpbm
  openssl
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
