# shellcheck shell=bash disable=SC2154  # $work and check() come from scripts/test-vm
# The judgement of the rescue stick's cases (scripts/test-vm-stick), sourced by scripts/test-vm
# after tests/vm/cases.sh. The stick case's folder holds what was read back from the stick
# after the power cut: KM7LOG.TXT, the folder's listing, and in VCSA/ each km7 run's
# /dev/vcsa1 (RUNn.VCS) and km7's screen dump of it (RUNn.SCR). Expected statuses and rows as
# in cases.sh: the emulator's DVD-ROM drive at secondary master is not an accepted model.

# The lines of log entry N (from 1): its header lines and sections.
log_entry() { # N
  awk -v n="$1" '/^==== / { entry++ } entry == n' "$work/stick/KM7LOG.TXT" | tr -d '\r'
}
log_field() { log_entry "$1" | sed -n "s/^$2: //p"; }
log_screen_row() { # N ROW
  log_entry "$1" | awk -v row="$2" '/^---- final screen:$/ { on = 1; next } on && ++seen == row'
}

# The cells of the console after run N, "CHARACTER ATTRIBUTE" in code page 437 and the VGA
# attribute (background * 16 + foreground), from /dev/vcsa1 (after its 4 bytes of rows,
# columns and cursor) and from km7's dump (25 rows of text, "fg" and 25 rows of text colours,
# "bg" and 25 rows of backgrounds).
console_cells() {
  od -An -v -tu1 -j4 "$work/stick/VCSA/RUN$1.VCS" | xargs -n 2 echo
}
dump_cells() {
  local dump="$work/stick/VCSA/RUN$1.SCR"
  paste -d ' ' \
    <(head -n 25 "$dump" | iconv -f UTF-8 -t CP437 | tr -d '\n' | od -An -v -tu1 | xargs -n 1) \
    <(sed -n 27,51p "$dump" | fold -w 1) <(sed -n 53,77p "$dump" | fold -w 1) |
    awk '{ printf "%d %d\n", $1, digit($3) * 16 + digit($2) }
      function digit(hex) { return index("0123456789ABCDEF", toupper(hex)) - 1 }'
}
# The first cell that differs, as "column,row: console ... dump ...", or "equal".
console_against_dump() { # N
  if [ ! -f "$work/stick/VCSA/RUN$1.VCS" ] || [ ! -f "$work/stick/VCSA/RUN$1.SCR" ]; then
    echo "not kept"
    return
  fi
  paste -d ' ' <(console_cells "$1") <(dump_cells "$1") | awk '
    NF != 4 || $1 != $3 || $2 != $4 {
      printf "%d,%d: console %s %s, dump %s %s\n", (NR - 1) % 80 + 1, int((NR - 1) / 80) + 1,
        $1, $2, $3, $4; bad = 1; exit }
    END { if (!bad) print (NR == 2000 ? "equal" : NR " cells") }'
}

check_stick_run() { # N COMMAND STATUS ROW-9 ROW-22
  check "stick run $1: command" "$(log_field "$1" command)" "$2"
  check "stick run $1: status" "$(log_field "$1" "exit status")" "$3"
  local position message row
  position="$(position_row "$4")" message="$(error_row "$5")"
  row="$(log_screen_row "$1" 9)"
  check "stick run $1: DRIVE on PORT" "${row:0:${#position}}" "$position"
  row="$(log_screen_row "$1" 22)"
  check "stick run $1: message" "${row:0:${#message}}" "$message"
  check "stick run $1: the PC's screen is km7's, cell by cell" "$(console_against_dump "$1")" \
    equal
}

check_case_stick() {
  check "stick: asked again after a key other than Y or N, then ran all three" \
    "$(grep -c '^Run it? \[Y/N\]$' "$work/stick/console.txt")" 5
  check "stick: the power was cut at the fourth command's question" \
    "$(cat "$work/stick/cut" 2>/dev/null)" cut
  check "stick: three runs in the log" "$(grep -c '^==== ' "$work/stick/KM7LOG.TXT")" 3
  check "stick run 1: command" "$(log_field 1 command)" "km7 --channels"
  check "stick run 1: status" "$(log_field 1 "exit status")" 0
  # The emulated PIIX controller with no driver bound: its secondary channel, free.
  check "stick run 1: the secondary channel free" \
    "$(log_entry 1 | grep -Ec '^  secondary legacy 170-177 and 376 +free ')" 2
  check_stick_run 2 "km7 FW 3" 241 "SECONDARY MASTER" "unsuitable model"
  check_stick_run 3 "km7 --read OLD 3" 241 "SECONDARY MASTER" "unsuitable model"
  check "stick: no OLD.KBN on the stick" "$(grep -ic '/OLD\.KBN$' "$work/stick/folder.txt")" 0
}

check_case_iso() {
  check "iso: the guest powered off on the key" "$(cut -d' ' -f1 "$work/iso/guest")" 0
  check "iso: no stick, the folder in memory" \
    "$(grep -c '^The working folder is in memory: firmware saved there is LOST at power-off\.$' \
      "$work/iso/console.txt")" 1
  check "iso: nothing saved" "$(grep -c '^Nothing was saved: the working folder was in memory\.$' \
    "$work/iso/console.txt")" 1
}
