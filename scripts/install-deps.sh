#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Quadrino need.
# Only what is missing is installed, so a second run costs one dpkg query.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-svg-dev libgl-dev
    libemf2svg-dev libuemf-dev libwmf-dev libfontconfig-dev
    fonts-liberation fonts-dejavu-core fonts-urw-base35
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth desktop-file-utils
    chromium firefox-esr
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if ((EUID != 0)); then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
