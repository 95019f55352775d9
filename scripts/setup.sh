#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Safe to run twice: apt-get skips what is already installed.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config ccache
    qt6-base-dev libqt6printsupport6 qt6-qpa-plugins libxcb1-dev
    fonts-liberation fonts-dejavu-core
    libgtest-dev libgmock-dev libbenchmark-dev
    firebird3.0-server-core firebird3.0-server firebird3.0-utils libfbclient2 firebird-dev
    poppler-utils qt6-translations-l10n
    clang clang-format libclang-rt-14-dev
    dpkg-dev lintian desktop-file-utils appstream librsvg2-bin man-db
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
