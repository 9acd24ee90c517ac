/*
 * Builds the --help text from a fixed part and a fault list generated from the simulator's own
 * fault descriptions. UsageText appends each group's heading and then the faults whose target
 * matches it, so faults come out by group and, within a group, in enum order. The man page builder
 * parses the same text by its layout, so indents, colons and full stops here carry meaning beyond
 * the terminal.
 */
#include "tools/km7_sim/usage.hpp"

#include "sim/fault_book.hpp"
#include "sim/simulator.hpp"

namespace km7::simtool {
namespace {

// ParseHelp reads this layout: an indented line after "usage:" that begins with km7-sim is a
// further form, unindented lines are prose, and terms stand two blanks in with their descriptions
// carried on at column 25. Prose sentences that contain "status" are also repeated under EXIT
// STATUS. The last line has to end in a full stop, or the first fault heading would be joined to
// this paragraph.
constexpr const char kOptions[] =
    "usage: km7-sim [OPTIONS] [--backup NAME] <FILENAME> [IDE port] [B]\n"
    "       km7-sim [OPTIONS] --read NAME [IDE port]\n"
    "       km7-sim [OPTIONS] --verify <FILENAME> [IDE port] [B]\n"
    "Runs km7 against a simulated drive. Options come before the file name; from the first\n"
    "argument that is not an option (or after \"--\"), or from the program's own --channel,\n"
    "--backup, --read or --verify on, the command line is the program's.\n"
    "  --drive POS[=PRODUCT[,REVISION]]\n"
    "                         a drive at position 1-4 (repeatable; the first replaces the\n"
    "                         default drive at 1); PRODUCT is its INQUIRY product, REVISION\n"
    "                         its revision (1-4 characters; default 1.20)\n"
    "  --chip ROW|MANU:DEV    the flash chip: a chip-table row, or two hex ID bytes\n"
    "  --chip list            print the chip table's rows and end\n"
    "  --flash-in FILE        the chip's contents at start (raw, the chip's size)\n"
    "  --flash-out FILE       write the chip's contents at exit\n"
    "  --trace FILE           write the port trace, one cycle a line, as the run goes\n"
    "  --log FILE             write what the run did to the drive and the chip, one\n"
    "                         operation a line\n"
    "  --screen FILE          write the final screen as a screen dump\n"
    "  --report FILE          write the summary report\n"
    "  --fault NAME[=N[@M]]   inject a fault (repeatable): it strikes N times (default 1),\n"
    "                         after the first M events of its kind (default 0); see below\n"
    "  --guard HEX            the upgrade packet's guard word (default: KM7_GUARD, else the\n"
    "                         simulator's own)\n"
    "  --drive-guard HEX      the guard word the simulated drive takes, when it is to be\n"
    "                         another than the program's (default: the same)\n"
    "  --realtime             waits and chip times take real time, for watching\n"
    "  --speed X              with --realtime: run the simulated PC X times as fast\n"
    "                         (0.1 to 100; default 1)\n"
    "  --help                 this text\n"
    "  --version              the program's version\n"
    "The program's own options begin its arguments: --backup NAME saves the chip to\n"
    "NAME.KBN before the update erases anything; --read NAME saves it and writes nothing;\n"
    "--verify FILENAME compares it with the image FILENAME and writes nothing.\n"
    "--channel CMD,CTL (in front of them) puts the simulated channel, with the drives of\n"
    "--drive at 1 (master) and 2 (slave), at those ports alone, any other port a violation;\n"
    "for a pair a PCI BIOS could assign (from 0x400, CMD on 8 ports, CTL 2 above 4) the\n"
    "simulated PC has a PCI IDE controller in native mode there. The program takes the\n"
    "option too and checks the channel as on a PC.\n"
    "Output files are opened before the run; a command line that the program refuses (its\n"
    "usage text, status 1) leaves them as they were. A bad option, an option after the file\n"
    "name or an output file that cannot be written ends with status 2 before anything runs.\n"
    "An output file that cannot be written whole at the end (a full disk) is left as it was\n"
    "before the run, and the run ends with status 3 in place of the program's own.\n"
    "A run whose power is cut (--fault power-cut=N) ends with status 4 after port cycle N,\n"
    "with every output file written as the run left the drive, the chip and the screen.\n"
    "docs/simulator.md describes the options, the faults and every file format.\n"
    "Faults for --fault NAME[=N[@M]] (N is 1 and M is 0 when left out); each strikes the\n"
    "chips written the way its heading says, and the report counts how often it struck.\n";

// One section of the fault list: the target that selects its faults and the heading printed above
// them.
struct FaultGroup {
    sim::FaultTarget target;
    const char* heading;
};

// The sections in printing order. A fault whose target has no row here is left out of the help
// without any error. The headings end in a colon because that, before an indented line, is how the
// parser knows the start of a list's introduction.
constexpr FaultGroup kGroups[] = {
    {sim::FaultTarget::kByteProgramChips,
     "Faults of byte-programming chips (erased, then written byte by byte):"},
    {sim::FaultTarget::kPageWriteChips, "Faults of page-write chips:"},
    {sim::FaultTarget::kAnyChip, "Faults of the drive and the PC, with any chip:"},
};

}  // namespace

std::string UsageText() {
    std::string text = kOptions;
    for (const FaultGroup& group : kGroups) {
        text += std::string(group.heading) + "\n";
        // Kinds are taken as the integers from 0 up to the count, so the enum's values must run
        // from 0 without gaps.
        for (int kind = 0; kind < sim::kFaultKindCount; ++kind) {
            const sim::FaultHelp& help = sim::DescribeFault(static_cast<sim::FaultKind>(kind));
            if (help.target == group.target) {
                std::string line = "  " + std::string(help.form);
                // Pads to column 24, where the description starts: a form of 10 characters takes
                // 12 with its indent and gets 12 blanks. resize also shortens, so a form has room
                // for 21 characters and a separating blank; beyond 22 its end would be cut off.
                line.resize(24, ' ');
                text += line + std::string(help.what) + "\n";
            }
        }
    }
    return text;
}

}  // namespace km7::simtool
