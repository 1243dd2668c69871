#!/usr/bin/env bash
# How much larger one PDF of a batch is than the JPEG pages it holds, and what
# the page filters add to a scan's time. Makes COUNT rendered phone photos
# (default 20) at LONGSIDE pixels (default 3000), scans them into page files
# and one PDF in the same run, and compares the sizes; then times the scan of
# the same photos with each filter, one worker, best of three.
#
# Usage: bench/pdf/pdf_size.sh [BUILD_DIR [COUNT [LONGSIDE]]]
set -euo pipefail
build=${1:-build/release}
count=${2:-20}
longside=${3:-3000}
cli=$build/cli/zarquent-cli
make_photos=$build/tests/sheet/zarquent_make_photos
for program in "$cli" "$make_photos"; do
  [[ -x $program ]] || { echo "pdf_size: no $program; build the release preset first" >&2; exit 2; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The generator makes its count of each kind of photo; the first COUNT are taken.
"$make_photos" "$scratch/made" $(((count + 13) / 14)) "$longside" >/dev/null
mkdir "$scratch/photos"
find "$scratch/made" -name '*.jpg' | sort | head -n "$count" | xargs -I{} mv {} "$scratch/photos/"

"$cli" scan -o "$scratch/pages" --pdf "$scratch/all.pdf" --report "$scratch/run.jsonl" \
  "$scratch"/photos/*.jpg 2>/dev/null || true
pages=$(grep -c '"status":"done"' "$scratch/run.jsonl" || true)
jpegs=$(cat "$scratch"/pages/*.jpg | wc -c)
pdf=$(stat -c %s "$scratch/all.pdf")
echo "photos $count at $longside px: $pages pages in the PDF"
qpdf --check "$scratch/all.pdf" | tail -1
awk -v pdf="$pdf" -v jpegs="$jpegs" 'BEGIN {
  printf "JPEG pages %.1f MB, PDF %.1f MB, PDF / pages = %.4f\n", jpegs / 1e6, pdf / 1e6, pdf / jpegs }'

# Seconds for the whole batch on one worker, best of three.
best() {
  local fastest=""
  for _ in 1 2 3; do
    rm -rf "$scratch/timed"
    local start end
    start=$(date +%s.%N)
    "$cli" scan -j 1 -o "$scratch/timed" "$@" "$scratch"/photos/*.jpg 2>/dev/null || true
    end=$(date +%s.%N)
    fastest=$(awk -v a="$fastest" -v b="$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')" \
      'BEGIN { print (a == "" || b < a) ? b : a }')
  done
  echo "$fastest"
}
plain=$(best)
printf '%-16s %8s %10s\n' "scan" "s/photo" "vs none"
printf '%-16s %8.3f %10s\n' "none" "$(awk -v t="$plain" -v n="$count" 'BEGIN { print t / n }')" "1.00"
for filter in whiten grey bw auto; do
  t=$(best --enhance "$filter")
  printf '%-16s %8.3f %10.2f\n' "$filter" "$(awk -v t="$t" -v n="$count" 'BEGIN { print t / n }')" \
    "$(awk -v t="$t" -v p="$plain" 'BEGIN { print t / p }')"
done
