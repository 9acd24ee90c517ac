// PCI devices of the PCs the tests prepare as sysfs trees, and the port table of one of them.
#pragma once

#include "tests/support/sysfs_tree.hpp"

namespace km7::test {

// The emulated PC's own PIIX: both channels at the legacy ports, programming interface 0x80
// (bus master only), the kernel's ATA driver bound. The kernel lists legacy-mode BARs 0-3 as
// the legacy ports; only BAR4, the bus-master block, is the card's own.
inline const PreparedPciDevice kLegacyPiix{
    "0000:00:01.1",
    0x010180,
    0x8086,
    0x7010,
    {{0x1F0, 0x1F7}, {0x3F6, 0x3F6}, {0x170, 0x177}, {0x376, 0x376}, {0xC000, 0xC00F}},
    "ata_piix"};
// An add-on card with both channels native (0x85: bits 0 and 2, and bus master), at the ports
// the BIOS gave its BARs, with ata_generic bound.
inline const PreparedPciDevice kNativeCard{
    "0000:02:00.0",
    0x010185,
    0x1095,
    0x0680,
    {{0xD000, 0xD007}, {0xD400, 0xD403}, {0xD800, 0xD807}, {0xDC00, 0xDC03}, {0xE000, 0xE00F}},
    "ata_generic"};
// A SATA controller in IDE mode with only its secondary channel native (0x8C: bits 2 and 3),
// no driver bound.
inline const PreparedPciDevice kHalfNative{
    "0000:00:1f.2",
    0x01018C,
    0x8086,
    0x27C0,
    {{0x1F0, 0x1F7}, {0x3F6, 0x3F6}, {0xB000, 0xB007}, {0xB400, 0xB403}, {0xB800, 0xB80F}},
    ""};
// A display controller with I/O BARs: not IDE, left out.
inline const PreparedPciDevice kDisplay{
    "0000:00:02.0", 0x030000, 0x1234, 0x1111, {{0xA000, 0xA007}, {0xA400, 0xA403}}, ""};

inline constexpr char kNativeCardClaimed[] =
    "0000-0cf7 : PCI Bus 0000:00\n"
    "d000-dfff : PCI Bus 0000:02\n"
    "  d000-d007 : 0000:02:00.0\n"
    "    d000-d007 : ata_generic\n"
    "  d400-d403 : 0000:02:00.0\n"
    "    d400-d403 : ata_generic\n"
    "  d800-d807 : 0000:02:00.0\n"
    "  dc00-dc03 : 0000:02:00.0\n";

}  // namespace km7::test
