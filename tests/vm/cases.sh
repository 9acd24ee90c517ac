# shellcheck shell=bash disable=SC2154  # $work comes from scripts/test-vm
# The judgement of the emulated-PC stage, sourced by scripts/test-vm once every guest is off.
# Each case's folder $work/CASE holds the guest's report (report.txt, tests/vm/guest-init) and
# the commands of its IDE trace (commands.txt, tests/vm/trace-commands.awk). The expected
# statuses, screen cells and command sequences are worked out from how km7 is described to
# run, on the emulator's IDE model: its empty positions read status 0, so every reset and
# PACKET command is written, and only the CD-ROM drive takes a packet; its INQUIRY answers the
# product "QEMU DVD-ROM", which is not an accepted model.
# Commands: POSITION:COMMAND, the position as on km7's command line, 08 DEVICE RESET, A0
# PACKET, P12 the INQUIRY packet taken, 80 the flash-mode entry, 81 the leave-flash-mode command.

failures=0
check() { # WHAT ACTUAL EXPECTED
  if [ "$2" = "$3" ]; then
    echo "  ok: $1"
  else
    echo "  FAILED: $1"
    echo "    got:      $2"
    echo "    expected: $3"
    failures=$((failures + 1))
  fi
}

# Header value KEY of run RUN in CASE's report.
run_field() { # CASE RUN KEY
  awk -v item="run $2" -v key="$3" '
    /^\| / { next }
    $1 == "run" || $1 == "snapshot" { current = $1 " " $2; next }
    current == item && $1 == key { $1 = ""; print substr($0, 2); exit }' "$work/$1/report.txt"
}

# The lines of section SECTION of ITEM ("run NAME" or "snapshot NAME") in CASE's report.
report_section() { # CASE ITEM SECTION
  awk -v item="$2" -v name="$3" '
    /^\| / { if (current == item && section == name) print substr($0, 3); next }
    { section = $1 }
    $1 == "run" || $1 == "snapshot" { current = $1 " " $2 }' "$work/$1/report.txt"
}

screen_row() { report_section "$1" "run $2" screen | sed -n "$3p"; }

# The commands that reached a device during run RUN, in order, as one line; "mark" where the
# guest marked a moment inside the run.
run_commands() { # CASE RUN
  local begin end
  read -r begin end _ <<<"$(run_field "$1" "$2" marks)"
  if [ -z "$end" ]; then
    echo "(no such run)"
    return
  fi
  awk -v b="$begin" -v e="$end" '
    $1 >= b && $1 < e && !($1 == b && $2 == "mark") { print ($2 == "mark" ? "mark" : $2 ":" $3) }' \
    "$work/$1/commands.txt" | paste -sd ' '
}

# Row 9 up to the table's right edge: the DRIVE on PORT cell, blank when no position is known.
position_row() { printf '     │  DRIVE on PORT  │ %-18s│' "$1"; }

# Row 22 of a fatal error: the message box with ">>> ERROR :" and the message (up to it).
error_row() { printf '║        >>> ERROR : %s' "$1"; }

# The claims of a kernel driver on the IDE ports: an entry nested under the controller's own.
driver_claims() { # CASE SNAPSHOT
  report_section "$1" "snapshot $2" ioports |
    grep -E '^    (01f0-01f7|03f6-03f6|0170-0177|0376-0376) : '
}

check_guest() { # CASE
  check "$1: the guest ran every run and powered off" \
    "$(cut -d' ' -f1 "$work/$1/guest") $(tail -n 1 "$work/$1/report.txt")" "0 done"
}

# A run's status, and its DRIVE on PORT cell and message on the final screen.
check_run() { # CASE RUN STATUS POSITION MESSAGE
  local position message row
  position="$(position_row "$4")" message="$(error_row "$5")"
  check "$1 $2: status" "$(run_field "$1" "$2" status)" "$3"
  row="$(screen_row "$1" "$2" 9)"
  check "$1 $2: DRIVE on PORT" "${row:0:${#position}}" "$position"
  row="$(screen_row "$1" "$2" 22)"
  check "$1 $2: the message" "${row:0:${#message}}" "$message"
}

check_commands() { # CASE RUN EXPECTED
  check "$1 $2: the commands that reached a device" "$(run_commands "$1" "$2")" "$3"
}

# Lines of RUN's standard error that hold TEXT.
stderr_lines() { report_section "$1" "run $2" stderr | grep -c -F "$3"; }

# Forced to a position where no drive answers INQUIRY (a disk, or nothing): it gets the reset
# and the INQUIRY's PACKET, then the reset that begins the way into flash mode, after which it
# carries no packet signature, and nothing more: no packet, no vendor command 0x80 or 0x81.
# Standard error says that no drive answered there.
check_no_drive_run() { # CASE RUN POSITION NAME
  check_run "$1" "$2" 254 "$4" "fail to initial IDE port, check the IDE port!"
  check_commands "$1" "$2" "$3:08 $3:A0 $3:08"
  check "$1 $2: standard error says that no drive answered" \
    "$(stderr_lines "$1" "$2" "no drive answered at $4")" 1
}

# A scan with the CD-ROM drive at secondary master: each position's reset and INQUIRY PACKET in
# the scan's order and the INQUIRY packet taken by the drive. The primary master, the last
# position tried, does not read the flash-mode status, so the error exit sends it no leave
# command.
scan_commands="3:08 3:A0 3:P12 4:08 4:A0 2:08 2:A0 1:08 1:A0"

# The three runs of discovery on a free channel with the CD-ROM drive at secondary master: the
# scan ends "unsuitable model" after the primary master; forced to the drive's position, the
# INQUIRY answer is refused at once, and the device that named another model gets no leave
# command; forced to the empty secondary slave, no drive answers.
check_free_channel_runs() { # CASE
  check "$1: no driver claims the IDE ports" "$(driver_claims "$1" free)" ""
  check_run "$1" scan 241 "" "unsuitable model"
  check_commands "$1" scan "$scan_commands"
  check_run "$1" forced3 241 "SECONDARY MASTER" "unsuitable model"
  check_commands "$1" forced3 "3:08 3:A0 3:P12"
  check_no_drive_run "$1" forced4 4 "SECONDARY SLAVE"
}

# The kernel the guest ran: i686 for the 32-bit PC, x86_64 for the 64-bit one.
check_machine() { # CASE MACHINE
  check "$1: the guest's kernel" "$(sed -n 's/^machine //p' "$work/$1/report.txt")" "$2"
}

check_case_cd() {
  check_machine cd x86_64
  check_free_channel_runs cd
}

check_disk_case() { # CASE
  check "$1: no driver claims the IDE ports" "$(driver_claims "$1" free)" ""
  check_no_drive_run "$1" forced1 1 "PRIMARY MASTER"
  # The scan ends at the disk, the boot disk of a real PC: it gets the scan's reset and INQUIRY
  # PACKET, and no leave command from the way out.
  check_run "$1" scan 241 "" "unsuitable model"
  check_commands "$1" scan "$scan_commands"
}

# With ata_piix bound, km7 touches no port: it ends "check the IDE port" and names the claimed
# range and the driver. Unbound, it runs as on a free channel.
check_driver_case() { # CASE
  check "$1: ata_piix claims the secondary channel" \
    "$(driver_claims "$1" bound | grep -c '^    0170-0177 : ata_piix$')" 1
  check_run "$1" bound-forced3 254 "SECONDARY MASTER" \
    "fail to initial IDE port, check the IDE port!"
  check_commands "$1" bound-forced3 ""
  check "$1 bound-forced3: standard error names the claim" \
    "$(stderr_lines "$1" bound-forced3 "0170-0177 are claimed by ata_piix")" 1
  check_run "$1" bound-scan 254 "" "fail to initial IDE port, check the IDE port!"
  check_commands "$1" bound-scan ""
  check "$1 bound-scan: standard error names ata_piix" \
    "$(stderr_lines "$1" bound-scan "claimed by ata_piix")" 1
  check_free_channel_runs "$1"
}

# SIGTERM in the middle of the scan: km7 goes on to its own end (241) and names the signal. The
# scan's commands are those of a scan without it, the mark among them.
check_case_signal() {
  local commands
  check "signal: the guest found km7 polling" "$(run_field signal scan marks | wc -w)" 3
  check_run signal scan 241 "" "unsuitable model"
  check "signal: standard error names SIGTERM as held" \
    "$(report_section signal "run scan" stderr | grep -c 'SIGTERM.*held')" 1
  commands="$(run_commands signal scan)"
  check "signal: the scan's commands" "${commands/ mark/}" "$scan_commands"
  check "signal: the mark falls after the first command and before the last" \
    "$(grep -c -E '^3:08 .* mark .* 1:A0$' <<<"$commands")" 1
}

check_case_disk() { check_disk_case disk; }
check_case_driver() { check_driver_case driver; }

# The static 32-bit km7 on a Pentium III under the 32-bit kernel: the same runs and the same
# judgement as on the 64-bit PC.
check_case_cd32() {
  check_machine cd32 i686
  check_free_channel_runs cd32
}
check_case_disk32() {
  check_machine disk32 i686
  check_disk_case disk32
}
check_case_driver32() {
  check_machine driver32 i686
  check_driver_case driver32
}

# The ports written during run RUN, each once, in order of their number, as one line.
run_ports() { # CASE RUN
  local begin end
  read -r begin end _ <<<"$(run_field "$1" "$2" marks)"
  awk -v b="$begin" -v e="$end" '$1 >= b && $1 < e { print $2 }' "$work/$1/ports.txt" |
    sort -u | paste -sd ' '
}

# The CD-ROM drive alone at the master of an ISA channel at 0x1E8/0x3EE, the legacy channels
# empty. km7 --channels runs there: the legacy channels listed, and the ISA ones, which it
# cannot see, by their --channel text. Forced to position 1
# with --channel, the drive gets the reset and the INQUIRY and names its own model: 241 with
# TERTIARY MASTER shown. The scan with --channel tries the master, then the empty slave, the
# last position: no answer there, 241. Every write of both runs reaches the channel's task file
# at 0x1E8-0x1EF or its control port 0x3EE, the INQUIRY packet among them at 0x1E8, and every
# command reaches a device of the ISA channel.
check_isa_ports() { # RUN
  local ports
  ports="$(run_ports isa "$1")"
  check "isa $1: the INQUIRY packet written at 1E8" "${ports%% *}" 1E8
  check "isa $1: ports written outside 1E8-1EF and 3EE" \
    "$(tr ' ' '\n' <<<"$ports" | grep -v -E '^(1E[89A-F]|3EE)$' | paste -sd ' ')" ""
}

check_case_isa() {
  check "isa: km7 --channels" "$(run_field isa channels status)" 0
  check "isa: km7 --channels lists the legacy channels" \
    "$(report_section isa "run channels" screen | grep -c -F 'Legacy channels, positions 1 to 4')" 1
  check "isa: km7 --channels gives the tertiary channel's --channel text" \
    "$(report_section isa "run channels" screen | grep -c -F -- '--channel 0x1E8,0x3EE')" 1
  check_run isa forced1 241 "TERTIARY MASTER" "unsuitable model"
  check_commands isa forced1 "T1:08 T1:A0 T1:P12"
  check_isa_ports forced1
  check_run isa scan 241 "" "unsuitable model"
  check_commands isa scan "T1:08 T1:A0 T1:P12 T2:08 T2:A0"
  check_isa_ports scan
}
