#!/usr/bin/env bash
# Installs what is missing, builds everything (tests and benchmarks) with
# AddressSanitizer and UndefinedBehaviorSanitizer, runs every test, and runs
# each fuzz target for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset asan
cmake --build --preset asan -j "$(nproc)"
ctest --preset asan -j "$(nproc)"
# A short run of every fuzz target, about a minute in all. The seed is fixed so
# that the test command explores the same inputs every time; longer runs
# (scripts/fuzz.sh on its own) take a fresh seed each.
FUZZ_OPTIONS="-seed=1 ${FUZZ_OPTIONS:-}" bash scripts/fuzz.sh
