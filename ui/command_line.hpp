// The command line "km7 <FILENAME> [IDE port] [B]", with the program's own options in front,
// read once into a request; the usage text.
#pragma once

#include <optional>
#include <string>

#include "platform/ide_channel.hpp"
#include "platform/types.hpp"

namespace km7 {

inline constexpr const char* kVersion = "Ver 1.01";

enum eRequest {
    REQ_USAGE,    // show the usage text
    REQ_REFUSED,  // the program's own options are wrong: say why and do nothing
    REQ_WRITE,    // the update, with a save first when saveName is set
    REQ_READ,     // save the chip to saveName and write nothing
    REQ_VERIFY,   // compare the chip with the image and write nothing
};

enum eProgramOption {
    OPT_BACKUP,   // the chip is saved before the update
    OPT_READ,     // the chip is saved and nothing is written
    OPT_VERIFY,   // the chip is compared with the image and nothing is written
    OPT_CHANNEL,  // the run's one channel, in front of the other options or the file name
};

// The program's own options, in front of the described arguments. A save option takes a NAME,
// the file the chip is saved to: upper-cased with ".KBN" appended, as the image's name is;
// --verify takes the image's FILENAME, with the update's arguments after it; --channel the
// channel's two ports.
struct ProgramOption {
    const char* pcOption;  // "--backup"
    const char* pcValue;   // what follows it: "NAME"
    const char* pcForm;    // the command line it begins, after the program's name
    const char* pcHelp;    // what it does, one line
    eProgramOption eKind;
};

inline constexpr ProgramOption kProgramOptions[] = {
    {"--backup", "NAME", "[--backup NAME] <FILENAME> [IDE port] [B]",
     "save the whole chip to NAME.KBN before the update erases anything", OPT_BACKUP},
    {"--read", "NAME", "--read NAME [IDE port]",
     "save the whole chip to NAME.KBN and change nothing", OPT_READ},
    {"--verify", "FILENAME", "--verify <FILENAME> [IDE port] [B]",
     "compare the chip with the image byte by byte and change nothing", OPT_VERIFY},
    {"--channel", "CMD,CTL", "--channel CMD,CTL [--backup NAME] <FILENAME> [IDE port] [B]",
     "this IDE channel alone, also before --read or --verify; 1 master, 2 slave", OPT_CHANNEL},
};

// A command line that names the program's own options wrongly ends with this status, the reason
// on standard error, before the screen and any port; 1 stays the usage text's.
inline constexpr int kRefusedLineStatus = 2;

// What a command line asks for, decided before anything is drawn or sent.
struct CommandRequest {
    eRequest eKind = REQ_USAGE;
    std::string refusal;       // REQ_REFUSED: what is wrong, naming the arguments
    BYTE bMode = 0;            // the position argument's low 8 bits: 1-4 force that position
    BYTE fgHexFile = 1;        // 1 HEX image, 0 binary image
    std::string fileName;      // the name the FILE NAME cell shows: the image's, or the save's
    std::string saveName;      // the file the chip is saved to; empty: no save
    std::string positionHint;  // how the position argument was read, when not as written
    std::optional<IdeChannel> channel;  // --channel: the run's one channel; none: the legacy two
    std::string channelOption;  // its ports as --channel takes them, "0x1E8,0x3EE"; or empty
    WORD wGuard = 0;  // the upgrade packet's guard word: set by the tool entry, not the arguments
};

// The program option this argument names exactly; null for any other argument.
const ProgramOption* pProgramOption(const char* pcArgument);

// The position a command line's number forces; null for any value but 1 to 4.
const DrivePosition* pForcedPosition(BYTE bMode);

// The position the request forces: on its channel 1 the master and 2 the slave, else as above.
std::optional<DrivePosition> ForcedPosition(const CommandRequest& request);

// Reads the arguments (program name first) and decides; draws nothing and sends nothing.
CommandRequest ParseCommandLine(int iArgc, const char* const* ppcArgv);

// A forced position's name, written at column 26, row 9, as the command line shows it.
void ShowForcedPosition(const CommandRequest& request);

void ShowUsage();

}  // namespace km7
