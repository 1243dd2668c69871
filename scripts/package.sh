#!/usr/bin/env bash
# Builds the release programs with Debian's hardening flags and makes the
# Debian package zarquent_VERSION_ARCH.deb in build/package/, then checks it:
# lintian (no errors), the desktop entry and the AppStream metadata as
# installed. Installs what is missing, for building and for packaging.
#
# Usage: scripts/package.sh        (JOBS=N to build with N jobs)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh dpkg-dev file lintian

out=$PWD/build/package
tree=$out/tree
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# Installed under /usr, as the package does, so that the OCR engine's module
# goes to Debian's folder for the architecture's private libraries.
cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARQUENT_BUILD_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake --build "$tree" -j "${JOBS:-$(nproc)}"

rm -f "$out"/*.deb
(cd "$tree" && cpack -G DEB -B "$out")
deb=$(ls "$out"/zarquent_*.deb)

lintian --fail-on error --info "$deb"
# The files as the package installs them.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml
echo "package: $deb"
