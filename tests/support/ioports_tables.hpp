// /proc/ioports as the kernel lists it on a PC with a PCI IDE controller at 0000:00:01.1 and
// its ATA driver bound: each channel's reservation under the controller's address, and the
// driver's claim one level deeper. The tests of the real-port tool feed it through their seam.
#pragma once

namespace km7::test {

inline constexpr char kIoportsDriverBound[] =
    "0000-0cf7 : PCI Bus 0000:00\n"
    "  0170-0177 : 0000:00:01.1\n"
    "    0170-0177 : ata_piix\n"
    "  01f0-01f7 : 0000:00:01.1\n"
    "    01f0-01f7 : ata_piix\n"
    "  0376-0376 : 0000:00:01.1\n"
    "    0376-0376 : ata_piix\n"
    "  03f6-03f6 : 0000:00:01.1\n"
    "    03f6-03f6 : ata_piix\n";

}  // namespace km7::test
