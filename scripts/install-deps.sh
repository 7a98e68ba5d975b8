#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the app need.
# Safe to run repeatedly: it asks dpkg first and only calls apt-get for what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev libcurl4-openssl-dev libsqlcipher-dev
  nlohmann-json3-dev libicu-dev libexpat1-dev
  libpng-dev libjpeg-dev
  # the local service's HTTPS front: Asio and Beast, header-only
  libboost1.74-dev
  # drawing screens into pictures: Cairo with its FreeType fonts, and the DejaVu faces
  libcairo2-dev fonts-dejavu-core
  libsecret-1-dev
  # a private Secret Service for the keychain's tests: a session bus and a keyring daemon
  dbus-daemon dbus-bin gnome-keyring
  clang-14 libclang-rt-14-dev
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

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
