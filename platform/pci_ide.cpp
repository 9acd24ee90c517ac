/*
 * Builds the list of PCI IDE controllers from a sysfs tree and uses such a list to decide whether
 * a port pair is an IDE channel. ReadController rejects a device by its class before reading
 * anything else, then hands its interface byte and BARs to ChannelOf, which settles each channel's
 * mode and ports. Unreadable input ends as an empty optional, a zero, an empty string or a cleared
 * fgPortsKnown.
 */
#include "platform/pci_ide.hpp"

#include "platform/hex_word.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace km7 {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kIdeClass = 0x0101;  // mass storage, IDE
// Programming-interface bits of an IDE controller, per channel (primary bits 0-1,
// secondary bits 2-3): the channel runs in native mode.
constexpr unsigned kNativeBit = 0x1;
constexpr unsigned long long kIoResource = 0x100;  // the kernel's IORESOURCE_IO
// A native channel's control block BAR holds four ports; the control register is the third.
constexpr WORD kControlInBlock = 2;

// A file that opens but holds no text gives an empty string; only a failed open gives an empty
// optional.
std::optional<std::string> ReadText(const fs::path& path) {
    std::ifstream in(path);
    if (!in.is_open()) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<unsigned long> ReadHexNumber(const fs::path& path) {
    std::optional<std::string> text = ReadText(path);
    unsigned long value = 0;
    // The conversion accepts a leading 0x and stops at the line end, so "0x010180\n" gives
    // 0x010180.
    if (!text || std::sscanf(text->c_str(), "%lx", &value) != 1) {
        return std::nullopt;
    }
    return value;
}

struct Bar {
    unsigned long long start;
    unsigned long long end;
    unsigned long long flags;
};

// The device's resource file: one "start end flags" line per BAR, in order.
std::vector<Bar> ReadBars(const fs::path& device) {
    std::vector<Bar> bars;
    std::ifstream in(device / "resource");
    std::string line;
    while (std::getline(in, line)) {
        Bar bar{};
        if (std::sscanf(line.c_str(), "%llx %llx %llx", &bar.start, &bar.end, &bar.flags) != 3) {
            // Stopping here, not skipping the line, keeps each index equal to its BAR number; an
            // all-zero line parses and holds its place.
            break;
        }
        bars.push_back(bar);
    }
    return bars;
}

// The I/O port a BAR starts at, when it is an I/O BAR of at least `count` ports.
std::optional<WORD> IoBarStart(const std::vector<Bar>& bars, std::size_t index,
                               unsigned long long count) {
    if (index >= bars.size()) {
        return std::nullopt;
    }
    const Bar& bar = bars[index];
    // Both bounds are inclusive: 0xC000 to 0xC007 is 8 ports. The order test must precede the
    // subtraction, which is unsigned and would wrap. The upper limit keeps the start within a
    // WORD.
    if ((bar.flags & kIoResource) == 0 || bar.end < bar.start || bar.end - bar.start + 1 < count ||
        bar.end > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<WORD>(bar.start);
}

PciIdeChannel ChannelOf(unsigned progIf, int channel, const std::vector<Bar>& bars) {
    // The shift brings the channel's mode bit to bit 0: of 0x84 the primary sees 0x84, legacy, and
    // the secondary 0x21, native.
    const unsigned bits = progIf >> (2 * channel);
    PciIdeChannel result{};
    result.fgNative = (bits & kNativeBit) != 0;
    if (!result.fgNative) {
        result.ports = kIsaChannels[channel];
        result.fgPortsKnown = true;
        return result;
    }
    // Channel 0 uses BARs 0 and 1, channel 1 BARs 2 and 3. A control BAR starting at 0xC400 gives
    // control port 0xC402. Unless both BARs qualify, the ports stay zero and fgPortsKnown false.
    const std::optional<WORD> cmd = IoBarStart(bars, 2 * channel, 8);
    const std::optional<WORD> ctl = IoBarStart(bars, 2 * channel + 1, 4);
    if (cmd && ctl) {
        result.ports = {*cmd, static_cast<WORD>(*ctl + kControlInBlock)};
        result.fgPortsKnown = true;
    }
    return result;
}

std::optional<PciIdeController> ReadController(const fs::path& device) {
    const std::optional<unsigned long> classCode = ReadHexNumber(device / "class");
    // The low byte is the programming interface: 0x010180 shifts to 0x0101, which matches, and
    // leaves 0x80 for bProgIf.
    if (!classCode || (*classCode >> 8) != kIdeClass) {
        return std::nullopt;
    }
    PciIdeController controller{};
    controller.address = device.filename().string();
    controller.wVendor = static_cast<WORD>(ReadHexNumber(device / "vendor").value_or(0));
    controller.wDevice = static_cast<WORD>(ReadHexNumber(device / "device").value_or(0));
    controller.bProgIf = static_cast<BYTE>(*classCode & 0xFF);
    std::error_code error;
    // The link's last component is the driver's name; when the link cannot be read, the error code
    // is set and the name stays empty.
    const fs::path driver = fs::read_symlink(device / "driver", error);
    if (!error) {
        controller.driver = driver.filename().string();
    }
    const std::vector<Bar> bars = ReadBars(device);
    for (int channel = 0; channel < 2; ++channel) {
        controller.channels[channel] = ChannelOf(controller.bProgIf, channel, bars);
    }
    return controller;
}

}  // namespace

std::vector<PciIdeController> ListPciIdeControllers(const std::string& root) {
    std::vector<PciIdeController> controllers;
    std::error_code error;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(root) / "sys/bus/pci/devices", error)) {
        if (std::optional<PciIdeController> controller = ReadController(entry.path())) {
            controllers.push_back(std::move(*controller));
        }
    }
    // Directory iteration has no defined order, so sorting makes the result repeatable.
    std::sort(
        controllers.begin(), controllers.end(),
        [](const PciIdeController& a, const PciIdeController& b) { return a.address < b.address; });
    return controllers;
}

std::optional<std::string> ReadPortTable(const std::string& root) {
    return ReadText(fs::path(root) / "proc/ioports");
}

bool IsKnownIdeChannel(ChannelPorts ports, const std::vector<PciIdeController>& controllers) {
    if (std::find(std::begin(kIsaChannels), std::end(kIsaChannels), ports) !=
        std::end(kIsaChannels)) {
        return true;
    }
    for (const PciIdeController& controller : controllers) {
        for (const PciIdeChannel& channel : controller.channels) {
            // A native channel with unknown ports holds zeros: without the flag test the pair 0,0
            // would pass as IDE.
            if (channel.fgNative && channel.fgPortsKnown && channel.ports == ports) {
                return true;
            }
        }
    }
    return false;
}

std::string ChannelOption(ChannelPorts ports) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X,0x%X", ports.wCmd, ports.wCtl);
    return text;
}

std::optional<ChannelPorts> ParseChannelOption(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<WORD> cmd = ParseHexWord(text.substr(0, comma));
    const std::optional<WORD> ctl = ParseHexWord(text.substr(comma + 1));
    if (!cmd || !ctl) {
        return std::nullopt;
    }
    return ChannelPorts{*cmd, *ctl};
}

}  // namespace km7
