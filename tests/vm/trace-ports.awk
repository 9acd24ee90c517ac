# The IDE ports written, from the emulator's IDE trace (events ide_ioport_write,
# ide_data_writew and ide_ctrl_write): one line "INDEX PORT" per write, INDEX the number of the
# guest's marks before it (counted, as in trace-commands.awk, at the mark's write to the
# secondary channel's device control register), PORT in upper-case hex. The marks' own writes
# (0x02 to a device control register) are left out.

BEGIN { marks = 0 }

function port(text) {
    match(text, /@ 0x[0-9a-f]+/)
    return toupper(substr(text, RSTART + 4, RLENGTH - 4))
}

/ide_ctrl_write/ && /val 0x02;/ {
    if (/@ 0x376 /) {
        marks++
    }
    next
}

/ide_ioport_write|ide_data_writew|ide_ctrl_write/ { print marks, port($0) }
