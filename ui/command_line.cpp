#include "ui/command_line.hpp"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "platform/console.hpp"
#include "platform/pci_ide.hpp"
#include "ui/channel_option.hpp"
#include "ui/screen.hpp"

namespace km7 {
namespace {

// Decimal as the C library's atoi reads it (white space, one sign, digits up to the first
// other character), keeping only the low 8 bits, which is all the position needs; unlike
// atoi it cannot overflow.
BYTE bLowByteOfDecimal(const char* pcText) {
    const char* p = pcText;
    while (std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    bool fgNegative = false;
    if (*p == '+' || *p == '-') {
        fgNegative = *p == '-';
        ++p;
    }
    unsigned uValue = 0;
    while (*p >= '0' && *p <= '9') {
        uValue = uValue * 10u + static_cast<unsigned>(*p - '0');
        ++p;
    }
    if (fgNegative) {
        uValue = 0u - uValue;
    }
    return static_cast<BYTE>(uValue & 0xFFu);
}

// The argument upper-cased (a-z only) with the extension behind it.
std::string FileName(const char* pcArgument, const char* pcExtension) {
    std::string name = pcArgument;
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return name + pcExtension;
}

// "--backup NAME, --read NAME and --verify FILENAME".
std::string ProgramOptionList() {
    std::string list;
    const std::size_t uCount = std::size(kProgramOptions);
    for (std::size_t i = 0; i < uCount; ++i) {
        if (i > 0) {
            list += i + 1 == uCount ? " and " : ", ";
        }
        list += std::string(kProgramOptions[i].pcOption) + " " + kProgramOptions[i].pcValue;
    }
    return list;
}

CommandRequest Refused(std::string why) {
    CommandRequest request;
    request.eKind = REQ_REFUSED;
    request.refusal = std::move(why);
    return request;
}

// How a position argument was read, when it was not a plain 1 to 4 (1 or 2 on a channel of
// --channel): empty otherwise.
std::string PositionHint(const char* pcArgument, BYTE bMode, bool fgChannel) {
    if (fgChannel && bMode != 1 && bMode != 2) {
        return std::string(pcArgument) +
               " is not 1 or 2: both positions of the channel are searched";
    }
    if (pForcedPosition(bMode) == nullptr) {
        return std::string(pcArgument) + " is not 1 to 4: all four positions are searched";
    }
    const std::string digit = std::to_string(bMode);
    if (digit != pcArgument) {
        return std::string(pcArgument) + " is read as " + digit;
    }
    return "";
}

// "--read NAME [IDE port]", the name in the program name's place: only a position 1 to 4 may
// follow, since anything else would be a search or an update's argument that does nothing.
CommandRequest ReadRequest(const ProgramOption& option, int iArgc, const char* const* ppcArgv,
                           CommandRequest request) {
    const bool fgPosition =
        iArgc == 2 && ppcArgv[1][0] >= '1' && ppcArgv[1][0] <= '4' && ppcArgv[1][1] == '\0';
    if (iArgc > 2 || (iArgc == 2 && !fgPosition)) {
        std::string line = std::string(option.pcOption) + " " + ppcArgv[0];
        for (int i = 1; i < iArgc; ++i) {
            line += std::string(" ") + ppcArgv[i];
        }
        return Refused(line + ": only a position 1 to 4 may follow " + option.pcOption + " " +
                       option.pcValue);
    }
    request.eKind = REQ_READ;
    request.fgHexFile = 0;
    request.fileName = request.saveName;
    if (fgPosition) {
        request.bMode = static_cast<BYTE>(ppcArgv[1][0] - '0');
    }
    return request;
}

// "<FILENAME> [IDE port] [B]" after the program name, or after a save option's name.
CommandRequest WriteRequest(int iArgc, const char* const* ppcArgv, CommandRequest request) {
    if (iArgc < 2 || iArgc > 4 || std::strcmp(ppcArgv[1], "/?") == 0) {
        return CommandRequest{};
    }
    if (std::strncmp(ppcArgv[1], "--", 2) == 0) {
        return Refused(std::string(ppcArgv[1]) +
                       ": an image's FILENAME does not begin with \"--\"; the program's own "
                       "options are " +
                       ProgramOptionList() + ", in front of it");
    }
    // The type letter is the whole argument, in the second or the third place.
    const bool fgTypeSecond = iArgc >= 3 && strcasecmp(ppcArgv[2], "B") == 0;
    const bool fgBinary = fgTypeSecond || (iArgc >= 4 && strcasecmp(ppcArgv[3], "B") == 0);
    request.eKind = REQ_WRITE;
    request.fgHexFile = fgBinary ? 0 : 1;
    if (iArgc >= 3) {
        request.bMode = bLowByteOfDecimal(ppcArgv[2]);
        if (!fgTypeSecond) {
            request.positionHint =
                PositionHint(ppcArgv[2], request.bMode, request.channel.has_value());
        }
    }
    request.fileName = FileName(ppcArgv[1], fgBinary ? ".KBN" : ".HEX");
    return request;
}

// The command line after --channel CMD,CTL, or the whole one: a save option or the file name.
CommandRequest ParseAfterChannel(int iArgc, const char* const* ppcArgv, CommandRequest request) {
    const ProgramOption* pOption = iArgc >= 2 ? pProgramOption(ppcArgv[1]) : nullptr;
    if (pOption != nullptr && pOption->eKind == OPT_CHANNEL) {
        return Refused(std::string(pOption->pcOption) +
                       " given twice: a run has one channel; give it once, first");
    }
    if (pOption == nullptr) {
        return WriteRequest(iArgc, ppcArgv, std::move(request));
    }
    // The image's name takes the program name's place, and the update's rules hold.
    if (pOption->eKind == OPT_VERIFY) {
        request = WriteRequest(iArgc - 1, ppcArgv + 1, std::move(request));
        if (request.eKind == REQ_WRITE) {
            request.eKind = REQ_VERIFY;
        }
        return request;
    }
    // "/?" asks for the usage text in the name's place as in the file name's.
    if (iArgc < 3 || ppcArgv[2][0] == '\0' || std::strcmp(ppcArgv[2], "/?") == 0) {
        return request;
    }
    const char* pcName = ppcArgv[2];
    if (pcName[0] == '-') {
        return Refused(std::string(pOption->pcOption) + " " + pcName +
                       ": the name to save the chip to begins with \"-\"; give it right after " +
                       pOption->pcOption + ", such as " + pOption->pcOption + " OLD");
    }
    request.saveName = FileName(pcName, ".KBN");
    // The name takes the program name's place: the arguments after it follow as usual.
    if (pOption->eKind == OPT_READ) {
        return ReadRequest(*pOption, iArgc - 2, ppcArgv + 2, std::move(request));
    }
    return WriteRequest(iArgc - 2, ppcArgv + 2, std::move(request));
}

// "--channel CMD,CTL" and the rest: the channel is checked against the PC's before anything
// else is read, and only its two positions may be forced.
CommandRequest ChannelRequest(const ProgramOption& option, int iArgc, const char* const* ppcArgv) {
    if (iArgc < 3 || ppcArgv[2][0] == '\0' || std::strcmp(ppcArgv[2], "/?") == 0) {
        return CommandRequest{};
    }
    CommandRequest request;
    IdeChannel channel{};
    std::string refusal;
    if (!fgChannelOfOption(ppcArgv[2], &channel, &refusal)) {
        return Refused(refusal);
    }
    request.channel = channel;
    request.channelOption = ChannelOption(channel.ports);
    // The ports take the program name's place: the arguments after them follow as usual.
    request = ParseAfterChannel(iArgc - 2, ppcArgv + 2, std::move(request));
    if (request.eKind != REQ_REFUSED && (request.bMode == 3 || request.bMode == 4)) {
        return Refused(std::string(option.pcOption) + " " + ppcArgv[2] + " with position " +
                       std::to_string(request.bMode) +
                       ": a channel has two positions, 1 its master and 2 its slave; 3 and 4 "
                       "are the secondary channel's, without " +
                       option.pcOption);
    }
    return request;
}

}  // namespace

const ProgramOption* pProgramOption(const char* pcArgument) {
    for (const ProgramOption& option : kProgramOptions) {
        if (std::strcmp(pcArgument, option.pcOption) == 0) {
            return &option;
        }
    }
    return nullptr;
}

const DrivePosition* pForcedPosition(BYTE bMode) {
    return bMode >= 1 && bMode <= 4 ? &kLegacyPositions[bMode - 1] : nullptr;
}

std::optional<DrivePosition> ForcedPosition(const CommandRequest& request) {
    if (request.channel) {
        if (request.bMode == 1 || request.bMode == 2) {
            return DrivePosition{*request.channel,
                                 request.bMode == 1 ? kSelectMaster : kSelectSlave};
        }
        return std::nullopt;
    }
    if (const DrivePosition* pPosition = pForcedPosition(request.bMode)) {
        return *pPosition;
    }
    return std::nullopt;
}

CommandRequest ParseCommandLine(int iArgc, const char* const* ppcArgv) {
    const ProgramOption* pOption = iArgc >= 2 ? pProgramOption(ppcArgv[1]) : nullptr;
    if (pOption != nullptr && pOption->eKind == OPT_CHANNEL) {
        return ChannelRequest(*pOption, iArgc, ppcArgv);
    }
    return ParseAfterChannel(iArgc, ppcArgv, CommandRequest{});
}

void ShowForcedPosition(const CommandRequest& request) {
    if (const std::optional<DrivePosition> forced = ForcedPosition(request)) {
        printxy1(26, 9, forced->pcName());
    }
}

void ShowUsage() {
    static const char* const kUsage[10] = {
        "\nE-IDE/ATAPI CD-RW/DVD-ROM Drive (KM7) FLASH Program, %s\n",
        "\nUsage: km7 <FILENAME> [IDE port] [B]\n\n",
        " <FILENAME> : WITH NO EXTENSION\n",
        "  IDE port  : Option, Forced Download\n",
        "              1 - 1st IDE, master\n",
        "              2 - 1st IDE, slave\n",
        "              3 - 2nd IDE, master\n",
        "              4 - 2nd IDE, slave\n",
        "  File type : B - binary(FILENAME.KBN)\n",
        "              defaullt - FILENAME.HEX\n",
    };
    clrscr();
    cprintf(kUsage[0], kVersion);
    for (int i = 1; i < 10; ++i) {
        cprintf("%s", kUsage[i]);
    }
}

}  // namespace km7
