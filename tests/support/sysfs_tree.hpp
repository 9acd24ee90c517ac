// A prepared root folder as the kernel shows a PC's PCI devices and port table: the files of
// /sys/bus/pci/devices/ADDRESS that the channel listing reads (class, vendor, device,
// resource, the driver link) and proc/ioports. The BARs are written as the kernel writes
// them, one "start end flags" line each, 0x100 marking I/O ports.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace km7::test {

struct PreparedBar {
    unsigned start;
    unsigned end;  // 0 with start 0: the BAR is unused
};

struct PreparedPciDevice {
    std::string address;  // "0000:00:01.1"
    unsigned classCode;   // 0x010180: IDE, programming interface 0x80
    unsigned vendor;
    unsigned device;
    std::vector<PreparedBar> ioBars;  // BAR0 on
    std::string driver;               // empty: none bound
};

class SysfsTree {
public:
    explicit SysfsTree(const std::string& name);
    ~SysfsTree();
    SysfsTree(const SysfsTree&) = delete;
    SysfsTree& operator=(const SysfsTree&) = delete;

    void Add(const PreparedPciDevice& device) const;
    void SetPortTable(const std::string& text) const;
    std::string Root() const { return root_.string(); }

private:
    std::filesystem::path root_;
};

}  // namespace km7::test
