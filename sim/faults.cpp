/*
 * Defines the names, help texts and targets of the faults and parses a fault given as text. A
 * single table indexed by FaultKind serves both ways: ParseFault finds the kind by comparing
 * names, and FaultName and DescribeFault go from kind to entry. The table's order must therefore
 * follow the enum; a swapped pair would still compile but give each fault the other's name.
 */
#include <array>
#include <charconv>
#include <stdexcept>
#include <string>

#include "sim/fault_book.hpp"
#include "sim/simulator.hpp"

namespace km7::sim {
namespace {

constexpr FaultTarget kByteChips = FaultTarget::kByteProgramChips;
constexpr FaultTarget kPageChips = FaultTarget::kPageWriteChips;
constexpr FaultTarget kAnyChip = FaultTarget::kAnyChip;

// In the order of FaultKind; each form starts with the fault's name. N is the count (1 when
// left out), M the events that pass first (0 when left out).
constexpr std::array<FaultHelp, kFaultKindCount> kFaultHelp{{
    {"erase-fail=N@M", "N erases after the first M fail: bit 7 of the byte reads 0", kByteChips},
    {"program-fail=N@M", "N byte programs after the first M do not take", kByteChips},
    {"page-fail=N@M", "N page writes after the first M keep one old byte", kPageChips},
    {"page-stuck=N@M", "N page writes after the first M never settle", kPageChips},
    {"toggle-stuck=N@M", "N erases or byte programs after the first M never settle", kByteChips},
    {"busy=POS", "the slot at POS (1-4) stays busy: status 0xFF", kAnyChip},
    {"stop-error=N@M", "N START STOP UNITs after the first M end with ERR", kAnyChip},
    {"in-flash-mode", "every drive is in flash mode when the program starts", kAnyChip},
    {"stuck-flash-mode=N@M", "the drive ignores N leave-flash-mode commands after M", kAnyChip},
    {"no-flash-mode=N@M", "the drive ignores N flash-mode entry commands after M", kAnyChip},
    {"no-ids=N@M", "N ID-mode sessions after the first M answer 0xFF", kAnyChip},
    {"read-stall=N@M", "after M flash read steps the drive stays busy", kAnyChip},
    {"alloc-fail=N", "the Nth allocation of a 32 KB image bank fails", kAnyChip},
    {"power-cut=N", "the PC loses power at port cycle N: nothing runs after it", kAnyChip},
}};

}  // namespace

// The name is the part of the form before '='. A form without one, such as in-flash-mode, is
// returned whole because find gives npos. The view points into static text and needs no copy.
std::string_view FaultName(FaultKind kind) {
    const std::string_view form = kFaultHelp[static_cast<std::size_t>(kind)].form;
    return form.substr(0, form.find('='));
}

namespace {

// Joins the names in enum order for the error message; the separator is left out before the first
// one.
std::string KnownNames() {
    std::string names;
    for (int kind = 0; kind < kFaultKindCount; ++kind) {
        names.append(names.empty() ? "" : ", ").append(FaultName(static_cast<FaultKind>(kind)));
    }
    return names;
}

}  // namespace

const FaultHelp& DescribeFault(FaultKind kind) {
    return kFaultHelp[static_cast<std::size_t>(kind)];
}

// Tells whether a fault makes sense for a chip: byte-program faults need pageWrite false, page
// faults need it true, and the rest fit both.
bool FaultCanStrike(FaultKind kind, bool pageWrite) {
    switch (DescribeFault(kind).target) {
        case FaultTarget::kByteProgramChips:
            return !pageWrite;
        case FaultTarget::kPageWriteChips:
            return pageWrite;
        case FaultTarget::kAnyChip:
            break;
    }
    return true;
}

// Accepts NAME, NAME=N and NAME=N@M. For example, erase-fail=2@3 gives count 2 and after 3, while
// plain erase-fail gives count 1. Anything else throws std::invalid_argument.
Fault ParseFault(std::string_view text) {
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    int kind = 0;
    // Matches the full name, so a prefix such as "page" is unknown. Running off the end leaves
    // kind at kFaultKindCount, which is tested before it is used as an enum value.
    while (kind < kFaultKindCount && FaultName(static_cast<FaultKind>(kind)) != name) {
        ++kind;
    }
    if (kind == kFaultKindCount) {
        throw std::invalid_argument("unknown fault \"" + std::string(name) +
                                    "\" (known: " + KnownNames() + ")");
    }
    // The default count of 1 applies to every kind without '=', so plain busy means the slot at
    // position 1.
    Fault fault{static_cast<FaultKind>(kind), 1};
    if (equals == std::string_view::npos) {
        return fault;
    }
    std::string_view number = text.substr(equals + 1);
    // Reached as soon as there is an '=', so even in-flash-mode=1 is refused.
    if (fault.kind == FaultKind::kInFlashMode) {
        throw std::invalid_argument("fault in-flash-mode takes no count");
    }
    const bool busy = fault.kind == FaultKind::kBusy;
    // Both name a place of their own, not events that pass unharmed first.
    const bool placed = busy || fault.kind == FaultKind::kPowerCut;
    // The part after '@' is parsed first and then cut off, so that only N is left for the second
    // parse.
    const std::size_t at = number.find('@');
    if (at != std::string_view::npos) {
        const std::string_view passing = number.substr(at + 1);
        const char* passingEnd = passing.data() + passing.size();
        const auto [stop, failure] = std::from_chars(passing.data(), passingEnd, fault.after);
        // from_chars stops quietly at the first character it can't use, so stop must equal the
        // end. This refuses "2x" and a second '@', as in 1@2@3; a number too large shows up in
        // failure.
        if (placed || passing.empty() || failure != std::errc{} || stop != passingEnd ||
            fault.after < 0) {
            throw std::invalid_argument("fault " + std::string(name) + ": \"@" +
                                        std::string(passing) +
                                        "\" must give how many events pass first" +
                                        (placed ? " (" + std::string(name) + " takes none)" : ""));
        }
        number = number.substr(0, at);
    }
    const char* end = number.data() + number.size();
    const auto [stop, failure] = std::from_chars(number.data(), end, fault.count);
    // N can't be left out when M is given: erase-fail=@3 leaves an empty number and ends here.
    if (number.empty() || failure != std::errc{} || stop != end || fault.count < 1 ||
        (busy && fault.count > 4)) {
        throw std::invalid_argument("fault " + std::string(name) +
                                    (busy ? ": the position must be 1 to 4"
                                          : ": the count must be a whole number of at least 1") +
                                    ", not \"" + std::string(number) + "\"");
    }
    return fault;
}

// Here count is the number of the port cycle at which power is lost, not a number of strikes. The
// first such fault in the list decides; CheckFaults refuses a second.
std::optional<std::uint64_t> PowerCutConfigured(const SimConfig& config) {
    for (const Fault& fault : config.faults) {
        if (fault.kind == FaultKind::kPowerCut) {
            return static_cast<std::uint64_t>(fault.count);
        }
    }
    return std::nullopt;
}

}  // namespace km7::sim
