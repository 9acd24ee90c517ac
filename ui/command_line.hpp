// The command line "km7 <FILENAME> [IDE port] [B]", with the program's own options in front,
// read once into a request; the usage text.
#pragma once

#include <string>

#include "platform/ide_channel.hpp"
#include "platform/types.hpp"
#include "ui/globals.hpp"

namespace km7 {

inline constexpr const char* kVersion = "Ver 1.01";

enum eRequest {
    REQ_USAGE,    // show the usage text
    REQ_REFUSED,  // the program's own options are wrong: say why and do nothing
    REQ_WRITE,    // the update, with a save first when saveName is set
    REQ_READ,     // save the chip to saveName and write nothing
    REQ_VERIFY,   // compare the chip with the image and write nothing
};

// The program's own options, in front of the described arguments. A save option takes a NAME,
// the file the chip is saved to: upper-cased with ".KBN" appended, as the image's name is;
// --verify takes the image's FILENAME, with the update's arguments after it.
struct ProgramOption {
    const char* pcOption;  // "--backup"
    const char* pcValue;   // what follows it: "NAME"
    const char* pcForm;    // the command line it begins, after the program's name
    const char* pcHelp;    // what it does, one line
    eRequest eKind;        // what the command line asks for: REQ_WRITE, REQ_READ or REQ_VERIFY
};

inline constexpr ProgramOption kProgramOptions[] = {
    {"--backup", "NAME", "[--backup NAME] <FILENAME> [IDE port] [B]",
     "save the whole chip to NAME.KBN before the update erases anything", REQ_WRITE},
    {"--read", "NAME", "--read NAME [IDE port]",
     "save the whole chip to NAME.KBN and change nothing", REQ_READ},
    {"--verify", "FILENAME", "--verify <FILENAME> [IDE port] [B]",
     "compare the chip with the image byte by byte and change nothing", REQ_VERIFY},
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
};

// The program option this argument names exactly; null for any other argument.
const ProgramOption* pProgramOption(const char* pcArgument);

// The position a command line's number forces; null for any value but 1 to 4.
const DrivePosition* pForcedPosition(BYTE bMode);

// Reads the arguments (program name first) and decides; draws nothing and sends nothing.
CommandRequest ParseCommandLine(int iArgc, const char* const* ppcArgv);

// A run's request into the program-wide state: the file type, the position number, the names;
// a forced position's name is written at column 26, row 9. The request must outlive the run,
// since the names point into it.
void TakeRequest(const CommandRequest& request);

// The image file and the four image banks to empty.
void InitVar();
void ShowUsage();

}  // namespace km7
