#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one for SECONDS_EACH seconds
# (default 7, about a minute for all of them) on a fresh corpus made from the
# seeds. Exits non-zero when any target finds a crash, a leak, a timeout or a
# property violation; the inputs that show it and each target's log are kept
# in the findings folder it prints.
#
# Usage: scripts/fuzz.sh [SECONDS_EACH [TARGET...]]
# Extra libFuzzer options can be given in FUZZ_OPTIONS, e.g. FUZZ_OPTIONS=-jobs=2.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-7}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz: SECONDS_EACH must be a whole number of seconds, not '$seconds'" >&2
  exit 2
fi
shift $(($# > 0 ? 1 : 0))
all=(fuzz_zoom_text fuzz_sorter fuzz_coverage fuzz_border_search fuzz_sheet fuzz_corners
  fuzz_decode fuzz_command_line fuzz_jpeg_frame)
targets=("${all[@]}")
[[ $# -eq 0 ]] || targets=("$@")
for target in "${targets[@]}"; do
  if [[ " ${all[*]} " != *" $target "* ]]; then
    echo "fuzz: no target '$target'; the targets are: ${all[*]}" >&2
    exit 2
  fi
done

cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)"
bin=$PWD/build/fuzz/fuzz

findings=$PWD/build/fuzz/findings/$(date +%Y%m%d-%H%M%S)
mkdir -p "$findings"
# Corpora, work folders and the command line's runs all live in one scratch
# folder, in memory where the machine has it, removed at the end.
base=/dev/shm
[[ -d $base && -w $base ]] || base=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$base/zarquent-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/tmp" "$scratch/run"
export TMPDIR=$scratch/tmp XDG_RUNTIME_DIR=$scratch/run
# The loader's pixel limit, and the image library's own one for the formats
# whose header the loader does not read: a picture bomb stays far below the
# memory limit, and one that slips past the loader's check shows.
export ZARQUENT_MAX_PIXELS=1048576 OPENCV_IO_MAX_IMAGE_PIXELS=16777216
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

"$bin/fuzz_seeds" "$scratch/seeds"

failed=()
for target in "${targets[@]}"; do
  corpus=$scratch/corpus/$target
  mkdir -p "$corpus" "$findings/$target"
  for seeds in "fuzz/corpus/$target" "$scratch/seeds/$target"; do
    if [[ -d $seeds ]]; then cp -r "$seeds/." "$corpus/"; fi
  done
  log=$findings/$target.log
  status=0
  # shellcheck disable=SC2086 # FUZZ_OPTIONS holds separate options
  "$bin/$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$findings/$target/" ${FUZZ_OPTIONS:-} \
    "$corpus" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -1 || true)
  if [[ $status -eq 0 ]]; then
    printf 'fuzz: %-20s ok      %8s runs %6s/s  %s\n' "$target" "${runs:-?}" "${speed:-?}" \
      "${coverage:-}"
    rmdir "$findings/$target" 2>/dev/null || true
  else
    printf 'fuzz: %-20s FAILED  (status %d), see %s\n' "$target" "$status" "$log"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|property violated|.*runtime error)' "$log" | head -5 ||
      true
    failed+=("$target")
  fi
done

echo "fuzz: logs and crash inputs in $findings"
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz: failed: ${failed[*]}; rerun one input with: build/fuzz/fuzz/TARGET FILE" >&2
  exit 1
fi
