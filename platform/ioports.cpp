/*
 * Searches a port reservation table for the first entry that really holds a wanted port, and words
 * the refusal. The table is read line by line, with indentation giving the nesting: a stack keeps
 * the entries that enclose the current line, so a driver's entry can be traced to the PCI device
 * above it. Bus windows and PCI addresses are passed over as claims but still go on the stack. The
 * claim found then supplies the range, owner and controller for the message.
 */
#include "platform/ioports.hpp"

#include <cctype>
#include <cstdio>
#include <vector>

namespace km7 {
namespace {

struct Entry {
    std::size_t depth;  // leading blanks
    unsigned first;
    unsigned last;
    std::string name;
};

// "  0170-0177 : name"; empty for a line of another shape.
std::optional<Entry> ParseLine(std::string_view line) {
    Entry entry{};
    entry.depth = line.find_first_not_of(' ');
    if (entry.depth == std::string_view::npos) {
        return std::nullopt;
    }
    std::string text(line.substr(entry.depth));
    int nameAt = 0;
    // %n is not counted in sscanf's result, so a line without the colon still returns 2; nameAt
    // staying 0 reveals it.
    if (std::sscanf(text.c_str(), "%x-%x : %n", &entry.first, &entry.last, &nameAt) != 2 ||
        nameAt == 0 || entry.last < entry.first) {
        return std::nullopt;
    }
    entry.name = text.substr(static_cast<std::size_t>(nameAt));
    while (!entry.name.empty() && std::isspace(static_cast<unsigned char>(entry.name.back()))) {
        entry.name.pop_back();
    }
    return entry;
}

// "0000:00:01.1": domain, bus, device and function, as the kernel names a PCI device.
bool IsPciAddress(std::string_view name) {
    constexpr std::string_view kShape = "hhhh:hh:hh.h";
    if (name.size() != kShape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const bool hex = std::isxdigit(static_cast<unsigned char>(name[i])) != 0;
        if (kShape[i] == 'h' ? !hex : name[i] != kShape[i]) {
            return false;
        }
    }
    return true;
}

bool IsNoClaim(std::string_view name) { return IsPciAddress(name) || name.starts_with("PCI Bus"); }

bool Overlaps(const Entry& entry, std::span<const PortRange> ranges) {
    for (const PortRange& range : ranges) {
        // Both ends are inclusive: first 0x170 with count 8 ends at 0x177, and an entry starting
        // at 0x178 doesn't overlap.
        const unsigned last = range.first + range.count - 1u;
        if (entry.first <= last && range.first <= entry.last) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<PortClaim> FindPortClaim(std::string_view table, std::span<const PortRange> ranges) {
    std::vector<Entry> parents;  // the entries the current line may be nested in
    while (!table.empty()) {
        const std::size_t end = table.find('\n');
        const std::string_view line = table.substr(0, end);
        table = end == std::string_view::npos ? std::string_view{} : table.substr(end + 1);
        std::optional<Entry> entry = ParseLine(line);
        if (!entry) {
            continue;
        }
        // Entries at the same depth or deeper are finished; what remains on top is the direct
        // parent of this line.
        while (!parents.empty() && parents.back().depth >= entry->depth) {
            parents.pop_back();
        }
        if (!IsNoClaim(entry->name) && Overlaps(*entry, ranges)) {
            std::string controller;
            // Only the direct parent counts: a claim nested in another driver's entry gets no
            // controller, even with a PCI address further out.
            if (!parents.empty() && IsPciAddress(parents.back().name)) {
                controller = parents.back().name;
            }
            return PortClaim{static_cast<WORD>(entry->first), static_cast<WORD>(entry->last),
                             entry->name, controller};
        }
        // Pushed even when it is no claim, since a PCI address entry names the controller for the
        // driver line below it.
        parents.push_back(*entry);
    }
    return std::nullopt;
}

std::string ClaimedChannelMessage(const PortClaim& claim) {
    char range[16];
    std::snprintf(range, sizeof range, "%04X-%04X", claim.first, claim.last);
    // Without a known controller the unbind command shows a placeholder for the user to fill in.
    const std::string controller = claim.controller.empty() ? "<PCI address>" : claim.controller;
    return "km7: the IDE channel is in use: ports " + std::string(range) + " are claimed by " +
           claim.owner +
           " (/proc/ioports).\n"
           "km7: nothing was written to any port. Free the channel first: unbind its controller "
           "from the driver (echo " +
           controller + " > /sys/bus/pci/drivers/" + claim.owner +
           "/unbind), or remove the driver's module (modprobe -r " + claim.owner +
           "); see \"Freeing the channel\" in docs/hardware.md.\n";
}

}  // namespace km7
