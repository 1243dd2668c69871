#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need, when
# they are missing, and the packages named as arguments (those that only
# making the Debian package needs). Needs root (or sudo) only when something
# is missing.
#
# Usage: scripts/install-deps.sh [PACKAGE...]
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev libopencv-contrib-dev libopencv-video-dev libopencv-calib3d-dev
  qt6-base-dev qt6-translations-l10n libxcb1-dev
  libexif-dev libpng-dev libtiff-dev nlohmann-json3-dev libqpdf-dev
  libgtest-dev libgmock-dev libbenchmark-dev qpdf poppler-utils
  clang libfuzzer-14-dev libomp-dev
  fonts-wqy-zenhei
  libtesseract-dev tesseract-ocr-chi-sim tesseract-ocr-eng tesseract-ocr-osd
  bash-completion desktop-file-utils appstream man-db
  "$@"
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "install-deps: need root to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
# A fresh machine may have no package lists yet, or stale ones.
if ! "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; then
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
