// The PC's IDE channels as the kernel shows them, from prepared sysfs trees: which channels
// a PCI IDE controller has, in which mode and at which ports, which ports --channel takes,
// and what `km7 --channels` prints.
#include <gtest/gtest.h>

#include "platform/channel_listing.hpp"
#include "platform/pci_ide.hpp"
#include "tests/support/prepared_pcs.hpp"
#include "tests/support/sysfs_tree.hpp"

namespace km7 {
namespace {

using test::kDisplay;
using test::kHalfNative;
using test::kLegacyPiix;
using test::kNativeCard;
using test::kNativeCardClaimed;
using test::PreparedPciDevice;
using test::SysfsTree;

// The devices go into the tree out of address order, yet the checks index the list by address:
// 00:01.1, then 00:1f.2, then 02:00.0. The size is asserted first because the indexing below would
// run past the end of a shorter list.
TEST(PciIdeControllers, EachChannelsModeAndPortsComeFromTheInterfaceBitsAndTheBars) {
    SysfsTree tree("controllers");
    tree.Add(kDisplay);
    tree.Add(kNativeCard);
    tree.Add(kLegacyPiix);
    tree.Add(kHalfNative);
    const std::vector<PciIdeController> controllers = ListPciIdeControllers(tree.Root());
    ASSERT_EQ(controllers.size(), 3u);  // the display controller is left out

    // Both channels of this controller are in legacy mode, so their ports are the fixed PC pairs
    // 1F0/3F6 and 170/376.
    const PciIdeController& piix = controllers[0];
    EXPECT_EQ(piix.address, "0000:00:01.1");
    EXPECT_EQ(piix.wVendor, 0x8086);
    EXPECT_EQ(piix.wDevice, 0x7010);
    EXPECT_EQ(piix.driver, "ata_piix");
    EXPECT_FALSE(piix.channels[0].fgNative);
    EXPECT_FALSE(piix.channels[1].fgNative);
    EXPECT_EQ(piix.channels[0].ports, (ChannelPorts{0x1F0, 0x3F6}));
    EXPECT_EQ(piix.channels[1].ports, (ChannelPorts{0x170, 0x376}));

    // Each channel has its own mode bit: programming interface 8C is 1000 1100 in binary, where
    // bit 0 is clear (primary legacy) and bit 2 is set (secondary native). The native control port
    // is the control block's base plus 2, so a block at B400 gives B402.
    const PciIdeController& half = controllers[1];
    EXPECT_EQ(half.address, "0000:00:1f.2");
    EXPECT_EQ(half.driver, "");
    EXPECT_FALSE(half.channels[0].fgNative);
    EXPECT_EQ(half.channels[0].ports, (ChannelPorts{0x1F0, 0x3F6}));
    EXPECT_TRUE(half.channels[1].fgNative);
    EXPECT_EQ(half.channels[1].ports, (ChannelPorts{0xB000, 0xB402}));

    const PciIdeController& card = controllers[2];
    EXPECT_EQ(card.driver, "ata_generic");
    EXPECT_TRUE(card.channels[0].fgNative);
    EXPECT_EQ(card.channels[0].ports, (ChannelPorts{0xD000, 0xD402}));
    EXPECT_EQ(card.channels[1].ports, (ChannelPorts{0xD800, 0xDC02}));
}

TEST(PciIdeControllers, ANativeChannelWithoutIoBarsHasNoPorts) {
    SysfsTree tree("no-bars");
    // Class 010185 is an IDE controller whose interface byte 85 has bits 0 and 2 set, so both
    // channels are native and the fixed legacy ports do not apply to them. With zero BARs there is
    // no base to work from: the controller must still be listed, with its ports marked unknown.
    tree.Add({"0000:03:00.0", 0x010185, 0x1095, 0x0680, {{0, 0}, {0, 0}}, ""});
    const std::vector<PciIdeController> controllers = ListPciIdeControllers(tree.Root());
    ASSERT_EQ(controllers.size(), 1u);
    EXPECT_FALSE(controllers[0].channels[0].fgPortsKnown);
    EXPECT_FALSE(controllers[0].channels[1].fgPortsKnown);
}

TEST(PciIdeControllers, ARootWithoutSysfsHasNone) {
    // A missing directory tree gives an empty list, not an error.
    EXPECT_TRUE(ListPciIdeControllers("/nonexistent-km7-root").empty());
}

// The tree holds no legacy controller, so the four ISA pairs must be accepted without any PCI
// device that uses them. The D000 and D800 pairs are accepted only because the native card is in
// the list.
TEST(KnownIdeChannels, OnlyIsaChannelsAndNativePciChannelsAreTaken) {
    SysfsTree tree("known");
    tree.Add(kNativeCard);
    tree.Add(kDisplay);
    const std::vector<PciIdeController> controllers = ListPciIdeControllers(tree.Root());
    struct Case {
        ChannelPorts ports;
        bool known;
    };
    // The two ports are judged as a pair: 1F0 and 376 each belong to a real channel, but not to
    // the same one. In the last row the command block covers 1F0 to 1F7, so 1F6 cannot be a
    // separate control port.
    const Case cases[] = {
        {{0x1F0, 0x3F6}, true},    {{0x170, 0x376}, true},   {{0x1E8, 0x3EE}, true},
        {{0x168, 0x36E}, true},    {{0xD000, 0xD402}, true}, {{0xD800, 0xDC02}, true},
        {{0x1F0, 0x376}, false},    // a primary base with the secondary's control port
        {{0xD000, 0xD400}, false},  // the control block's base, not its control register
        {{0xE000, 0xE002}, false},  // the bus-master BAR
        {{0xA000, 0xA402}, false},  // the display controller's ports
        {{0xCF8, 0xCFC}, false},    // the PCI configuration ports
        {{0x60, 0x64}, false},      // the keyboard controller
        {{0x3F8, 0x3FE}, false},    // the first serial port
        {{0x1F0, 0x1F6}, false},    // CTL inside CMD..CMD+7
    };
    for (const Case& c : cases) {
        // The pair is printed in option form, so a failure shows which row it came from.
        EXPECT_EQ(IsKnownIdeChannel(c.ports, controllers), c.known) << ChannelOption(c.ports);
    }
}

TEST(ChannelOptionText, IsTwoHexWordsWithOrWithoutPrefix) {
    struct Case {
        const char* text;
        std::optional<ChannelPorts> ports;
    };
    // Digits are hexadecimal with or without a prefix, in either case. The whole text must be used
    // up, so a space, a sign or a third number makes it fail. 10000 needs 17 bits and does not fit
    // a port word, and a bare 0x has no digits.
    const Case cases[] = {
        {"0x1e8,0x3ee", ChannelPorts{0x1E8, 0x3EE}},
        {"1E8,3EE", ChannelPorts{0x1E8, 0x3EE}},
        {"0XD000,d402", ChannelPorts{0xD000, 0xD402}},
        {"1E8", std::nullopt},
        {"1E8,", std::nullopt},
        {",3EE", std::nullopt},
        {"1E8;3EE", std::nullopt},
        {"1E8, 3EE", std::nullopt},
        {"10000,3EE", std::nullopt},
        {"1E8,3EE,0", std::nullopt},
        {"0x,3EE", std::nullopt},
        {"-1E8,3EE", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseChannelOption(c.text), c.ports) << c.text;
    }
    EXPECT_EQ(ChannelOption({0xD000, 0xD402}), "0xD000,0xD402");
}

TEST(ChannelListing, NamesEveryChannelItsModePortsHolderAndOption) {
    SysfsTree tree("listing");
    tree.Add(kNativeCard);
    tree.Add(kDisplay);
    tree.Add(kHalfNative);
    // The claims come from this port table and not from the bound driver: ata_generic drives the
    // whole card, yet only the primary channel is listed as claimed and the secondary stays free.
    tree.SetPortTable(kNativeCardClaimed);
    const std::string listing = ChannelListing(tree.Root());
    // Each string is searched for separately, so the order of the blocks is left open. A
    // controller's heading and its two channels form one string, which ties both channel lines to
    // that heading.
    const char* lines[] = {
        "  primary   legacy 1F0-1F7 and 3F6    free                   --channel 0x1F0,0x3F6\n",
        "  secondary legacy 170-177 and 376    free                   --channel 0x170,0x376\n",
        "PCI IDE controller 0000:00:1f.2, vendor 8086 device 27C0, programming interface 8C, "
        "driver none:\n"
        "  primary   legacy 1F0-1F7 and 3F6    free                   --channel 0x1F0,0x3F6\n"
        "  secondary native B000-B007 and B402 free                   --channel 0xB000,0xB402\n",
        "PCI IDE controller 0000:02:00.0, vendor 1095 device 0680, programming interface 85, "
        "driver ata_generic:\n"
        "  primary   native D000-D007 and D402 claimed by ata_generic --channel 0xD000,0xD402\n"
        "  secondary native D800-D807 and DC02 free                   --channel 0xD800,0xDC02\n",
    };
    for (const char* line : lines) {
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\nin:\n" << listing;
    }
    EXPECT_EQ(listing.find("0000:00:02.0"), std::string::npos) << listing;
}

TEST(ChannelListing, SaysWhenThePortTableCannotBeRead) {
    SysfsTree tree("no-table");
    // No port table was set in this tree. The ISA channels are still listed, but their holder must
    // read as unknown, because "free" would claim something that was never looked up.
    const std::string listing = ChannelListing(tree.Root());
    EXPECT_NE(
        listing.find("  primary   legacy 1F0-1F7 and 3F6    claim unknown (no /proc/ioports)"),
        std::string::npos)
        << listing;
}

}  // namespace
}  // namespace km7
