#!/usr/bin/env bash
# Installs what is missing, builds the release programs and starts the window.
# Arguments are handed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release -DZARQUENT_BUILD_TESTS=OFF
cmake --build --preset release -j "$(nproc)" --target zarquent zarquent-cli
exec build/release/ui/zarquent "$@"
