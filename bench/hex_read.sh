#!/usr/bin/env bash
# Reading a 512 KB HEX image (eight windows) with `km7-image info` against objcopy reading
# the same 512 KB as a standard Intel HEX file. After two warm-up runs of each, the two run in
# turn, RUNS times each, so that other load on the machine weighs on both alike. Prints the
# median and spread of each and the ratio of the medians km7-image / objcopy (the target:
# below 1).
# Usage: bench/hex_read.sh [BUILD_DIR] [RUNS]   (default: build, 21 runs)
set -euo pipefail
export LC_ALL=C
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/lib.sh"
build="$(realpath -m "${1:-$root/build}")"
runs="${2:-21}"
tool="$build/km7-image"
command -v objcopy >/dev/null || { echo "objcopy (binutils) is needed" >&2; exit 2; }
[ -x "$tool" ] || cmake --build "$build" --target km7-image >/dev/null

work="$(mktemp -d)"
trap 'cd / && rm -rf "$work"' EXIT

# Random flash contents leave no erased stretch for the identity block: place it explicitly
# (make says that it replaces data there). The first byte is no ':', which a binary image
# must not start with.
{ printf '\x00'; head -c $((8 * 65536 - 1)) /dev/urandom; } >"$work/raw.bin"
"$tool" make --vendor KARVOLIN --product "RW/DVD TRX-7310K" --revision 1.30 \
  --date 2003/06/30 --at 0x100 "$work/raw.bin" "$work/FW.HEX" >/dev/null 2>&1
# The same bytes (identity block included) as a standard Intel HEX file.
"$tool" convert "$work/FW.HEX" "$work/FW.KBN" >/dev/null
objcopy -I binary -O ihex "$work/FW.KBN" "$work/standard.hex"
objcopy -I ihex -O binary "$work/standard.hex" "$work/out.bin"
cmp -s "$work/out.bin" "$work/FW.KBN" || { echo "objcopy read other data" >&2; exit 1; }

# Both run in the image's folder, as an owner runs the update: the tools resolve a name
# ignoring case by listing every folder on its path, and a crowded /tmp would be timed too.
cd "$work"
km7_run() { "$tool" info FW.HEX; }
ref_run() { objcopy -I ihex -O binary standard.hex out.bin; }
for ((i = 0; i < 2; i++)); do
  bench_run_us km7_run >/dev/null
  bench_run_us ref_run >/dev/null
done
for ((i = 0; i < runs; i++)); do
  bench_run_us km7_run >>"$work/km7.us"
  bench_run_us ref_run >>"$work/ref.us"
done

read -r km7 km7_spread _ < <(bench_stats "$work/km7.us")
read -r ref ref_spread _ < <(bench_stats "$work/ref.us")
printf 'HEX image: %d bytes (km7), %d bytes (standard Intel HEX); median of %d runs each\n' \
  "$(stat -c %s "$work/FW.HEX")" "$(stat -c %s "$work/standard.hex")" "$runs"
awk -v k="$km7" -v ks="$km7_spread" -v r="$ref" -v rs="$ref_spread" 'BEGIN {
  printf "  km7-image info:              %8.2f ms  +-%.1f%%\n", k / 1e3, ks
  printf "  objcopy -I ihex -O binary:   %8.2f ms  +-%.1f%%\n", r / 1e3, rs
  verdict = k < r ? "met" : "NOT met"
  printf "  ratio km7-image / objcopy:   %8.2f     (goal: below 1: %s)\n", k / r, verdict
}'
