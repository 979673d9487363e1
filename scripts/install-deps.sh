#!/usr/bin/env bash
# Installs the Debian packages needed to build, test and run ParaLoom.
# Idempotent: packages already present are left alone. Works as root or via sudo.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config clang-format
  qt6-base-dev libxml2-dev libzip-dev zipcmp zipmerge ziptool zlib1g-dev
  libicu-dev libqpdf-dev libcairo2-dev libpango1.0-dev libcli11-dev
  nlohmann-json3-dev libcurl4-openssl-dev libssl-dev libgtest-dev libbenchmark-dev
  libjpeg-dev libjemalloc-dev
  libreoffice-writer-nogui
  fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea fonts-dejavu
  fonts-urw-base35 aglfn
  xvfb xauth x11-utils desktop-file-utils openssl
  poppler-utils python3-lxml python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
