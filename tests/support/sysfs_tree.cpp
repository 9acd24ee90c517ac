/*
 * Builds a throwaway root folder under the test temporary directory: construction empties it and
 * makes the fixed folders, devices and the port table are then written as plain text, and
 * destruction removes the whole tree. Trees alive at the same time need different names, since the
 * name alone picks the folder.
 */
#include "tests/support/sysfs_tree.hpp"

#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

namespace km7::test {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
}

std::string HexLine(const char* format, unsigned value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

SysfsTree::SysfsTree(const std::string& name)
    : root_(fs::path(::testing::TempDir()) / ("km7-sysfs-" + name)) {
    fs::remove_all(root_);
    fs::create_directories(root_ / "sys/bus/pci/devices");
    fs::create_directories(root_ / "sys/bus/pci/drivers");
    fs::create_directories(root_ / "proc");
}

SysfsTree::~SysfsTree() {
    std::error_code error;
    // The error_code form reports a failed removal without throwing, which inside a destructor
    // would end the process.
    fs::remove_all(root_, error);
}

void SysfsTree::Add(const PreparedPciDevice& device) const {
    const fs::path folder = root_ / "sys/bus/pci/devices" / device.address;
    fs::create_directories(folder);
    WriteFile(folder / "class", HexLine("0x%06x\n", device.classCode));
    WriteFile(folder / "vendor", HexLine("0x%04x\n", device.vendor));
    WriteFile(folder / "device", HexLine("0x%04x\n", device.device));
    std::string resource;
    for (const PreparedBar& bar : device.ioBars) {
        // An unused BAR still gets its line, all zeros, so later BARs keep their line position.
        const unsigned flags = bar.start == 0 && bar.end == 0 ? 0 : 0x40101;
        char line[80];
        std::snprintf(line, sizeof line, "0x%016x 0x%016x 0x%016x\n", bar.start, bar.end, flags);
        resource += line;
    }
    WriteFile(folder / "resource", resource);
    if (!device.driver.empty()) {
        const fs::path driver = root_ / "sys/bus/pci/drivers" / device.driver;
        fs::create_directories(driver);
        // Throws when the link already exists, so an address with a driver can be added once per
        // tree.
        fs::create_directory_symlink(driver, folder / "driver");
    }
}

void SysfsTree::SetPortTable(const std::string& text) const {
    WriteFile(root_ / "proc/ioports", text);
}

}  // namespace km7::test
