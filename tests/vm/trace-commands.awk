# The commands that reached a device, from the emulator's IDE trace (events ide_exec_cmd,
# ide_atapi_cmd and ide_ctrl_write): one line "INDEX POSITION COMMAND" per command, where INDEX
# is the number of the guest's marks before it, POSITION is numbered as on km7's command line
# (1 primary master, 2 primary slave, 3 secondary master, 4 secondary slave; T1 and T2 the
# master and slave of a third channel at the ISA tertiary ports; ? when the trace cannot
# tell), and COMMAND is the ATA command in hex (A0 for PACKET) or P and the opcode of
# a packet that the drive took (P12 for INQUIRY). Each mark is a line "INDEX mark".
#
# A mark is the value 0x02 written to the secondary channel's device control register (the
# guest writes the primary's just before, and a third channel's just after); the port of each such write also names the channel
# of its bus. A channel's two devices are two states of its bus in the trace, the master first
# in the emulator's memory.

BEGIN { marks = 0 }

function field(name, i, value) {
    for (i = 1; i < NF; i++) {
        if ($i == name) {
            value = $(i + 1)
            sub(/;$/, "", value)
            return value
        }
    }
}

function hex(value) { return toupper(substr(value, 3)) }

function position(state, bus, partner) {
    bus = bus_of[state]
    partner = state == first[bus] ? second[bus] : first[bus]
    if (!(bus in channel) || partner == "") {
        return "?"
    }
    if (channel[bus] == "tertiary") {
        return "T" (state < partner ? 1 : 2)
    }
    return (channel[bus] == "primary" ? 0 : 2) + (state < partner ? 1 : 2)
}

/ide_ctrl_write/ && /val 0x02;/ {
    bus = field("bus")
    channel[bus] = /@ 0x3f6 / ? "primary" : /@ 0x3ee / ? "tertiary" : "secondary"
    if (channel[bus] == "secondary") {
        event[++n] = ++marks " mark"
    }
    next
}

/ide_exec_cmd/ {
    bus = field("bus")
    state = field("state")
    bus_of[state] = bus
    if (!(bus in first)) {
        first[bus] = state
    } else if (state != first[bus]) {
        second[bus] = state
    }
    state_of[++n] = state
    event[n] = marks " " hex(field("cmd"))
    next
}

/ide_atapi_cmd/ {
    state_of[++n] = field("IDEState:")
    event[n] = marks " P" hex(field("cmd:"))
}

END {
    for (i = 1; i <= n; i++) {
        if (i in state_of) {
            split(event[i], part, " ")
            print part[1], position(state_of[i]), part[2]
        } else {
            print event[i]
        }
    }
}
