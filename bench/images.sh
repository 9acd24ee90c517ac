#!/usr/bin/env bash
# The data set of one benchmark run, made once so that every contestant reads the same bytes:
# random flash contents of 1 MB (the first byte no ':', which a binary image must not start
# with), and from its first 64 KB, 256 KB, 512 KB and all of it the images FW64.KBN,
# FW256.KBN, FW512.KBN and FW1024.KBN, each with the drive's identity block at 0x100
# (km7-image make places it over the random bytes there), and FW512.HEX, the same 512 KB as
# HEX image. A binary image holds exactly the flash contents of its windows, so FW512.KBN is
# also what an emulated 512 KB chip must hold after writing it; ERASED512.BIN is that chip
# erased.
# Usage: bench/images.sh KM7_IMAGE DIR
set -euo pipefail
tool="$1"
dir="$2"
mkdir -p "$dir"

{ printf '\x00'; head -c $((1024 * 1024 - 1)) /dev/urandom; } >"$dir/raw1024.bin"
make_image() { # KB OUT
  head -c $(($1 * 1024)) "$dir/raw1024.bin" >"$dir/raw.bin"
  "$tool" make --vendor KARVOLIN --product "RW/DVD TRX-7310K" --revision 1.30 \
    --date 2003/06/30 --at 0x100 "$dir/raw.bin" "$dir/$2" >/dev/null 2>&1
}
for kb in 64 256 512 1024; do
  make_image "$kb" "FW$kb.KBN"
done
make_image 512 FW512.HEX
rm "$dir/raw.bin" "$dir/raw1024.bin"
head -c $((512 * 1024)) /dev/zero | tr '\0' '\377' >"$dir/ERASED512.BIN"
