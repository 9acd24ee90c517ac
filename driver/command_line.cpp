#include "driver/command_line.hpp"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "driver/globals.hpp"
#include "driver/screen.hpp"
#include "platform/console.hpp"

namespace km7 {
namespace {

// Linux passes no single argument longer than this (MAX_ARG_STRLEN), so the buffer holds any
// first argument with its extension; longer text can only come from a caller in-process.
inline constexpr std::size_t kMaxArgument = 131072;
char acFileName[kMaxArgument + 5];
char acSaveName[kMaxArgument + 5];

struct PositionName {
    WORD wPort;
    BYTE bMSSel;
    const char* pcName;
};

constexpr PositionName kPositions[4] = {
    {0x1F0, 0xA0, "PRIMARY MASTER"},
    {0x1F0, 0xB0, "PRIMARY SLAVE"},
    {0x170, 0xA0, "SECONDARY MASTER"},
    {0x170, 0xB0, "SECONDARY SLAVE"},
};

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

// A position argument from 1 to 4 forces the position and shows its name.
void SetPosition(const char* pcArgument) {
    _bMode = bLowByteOfDecimal(pcArgument);
    if (_bMode >= 1 && _bMode <= 4) {
        const PositionName& position = kPositions[_bMode - 1];
        _wPort = position.wPort;
        _bMSSel = position.bMSSel;
        _force = 1;
        printxy1(26, 9, position.pcName);
    }
}

// The argument upper-cased (a-z only) with the extension behind it; empty when too long.
char* pcFileName(char* pcBuffer, const char* pcArgument, const char* pcExtension) {
    std::size_t uLen = std::strlen(pcArgument);
    if (uLen > kMaxArgument) {
        return nullptr;
    }
    for (std::size_t i = 0; i < uLen; ++i) {
        char c = pcArgument[i];
        pcBuffer[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    std::memcpy(pcBuffer + uLen, pcExtension, 5);
    return pcBuffer;
}

// "--backup NAME" or "--read NAME" in front of the described arguments: the number of
// arguments taken (0 or 2), -1 when the option has no name or comes twice.
int iTakeSaveOption(int iArgc, char** ppcArgv) {
    ResetSaveOption();
    if (iArgc < 2 ||
        (std::strcmp(ppcArgv[1], "--backup") != 0 && std::strcmp(ppcArgv[1], "--read") != 0)) {
        return 0;
    }
    // "/?" asks for the usage text in the name's place as in the file name's.
    if (iArgc < 3 || ppcArgv[2][0] == '\0' || std::strcmp(ppcArgv[2], "/?") == 0) {
        return -1;
    }
    _fgReadCmd = std::strcmp(ppcArgv[1], "--read") == 0 ? 1 : 0;
    _pcSaveFName = pcFileName(acSaveName, ppcArgv[2], ".KBN");
    if (_pcSaveFName == nullptr || (iArgc >= 4 && (std::strcmp(ppcArgv[3], "--backup") == 0 ||
                                                   std::strcmp(ppcArgv[3], "--read") == 0))) {
        return -1;
    }
    return 2;
}

// "--read NAME [IDE port]": the chip is saved to NAME.KBN, which the file name cell shows.
BYTE fgChkReadUsage(int iArgc, char** ppcArgv) {
    if (iArgc > 2) {
        return 0;
    }
    _dStartAddr = 0;
    _fgHexFile = 0;
    if (iArgc == 2) {
        SetPosition(ppcArgv[1]);
    }
    _ppcFName[0] = _pcSaveFName;
    return 1;
}

constexpr char* kSaveFNameAtStart = nullptr;  // no save option
constexpr BYTE kReadCmdAtStart = 0;

}  // namespace

char* _pcSaveFName = kSaveFNameAtStart;
BYTE _fgReadCmd = kReadCmdAtStart;

void ResetSaveOption() {
    _pcSaveFName = kSaveFNameAtStart;
    _fgReadCmd = kReadCmdAtStart;
}

BYTE fgChkUsage(int iArgc, char** ppcArgv) {
    const int iTaken = iTakeSaveOption(iArgc, ppcArgv);
    if (iTaken < 0) {
        return 0;
    }
    // The name takes the program name's place: the described arguments follow as usual.
    iArgc -= iTaken;
    ppcArgv += iTaken;
    if (_fgReadCmd) {
        return fgChkReadUsage(iArgc, ppcArgv);
    }
    if (iArgc < 2 || iArgc > 4) {
        return 0;
    }
    _dStartAddr = 0;

    bool fgBinary = (iArgc >= 3 && strcasecmp(ppcArgv[2], "B") == 0) ||
                    (iArgc >= 4 && strcasecmp(ppcArgv[3], "B") == 0);
    _fgHexFile = fgBinary ? 0 : 1;

    if (iArgc >= 3) {
        SetPosition(ppcArgv[2]);
    }

    if (std::strcmp(ppcArgv[1], "/?") == 0) {
        return 0;
    }
    _ppcFName[0] = pcFileName(acFileName, ppcArgv[1], _fgHexFile ? ".HEX" : ".KBN");
    return _ppcFName[0] != nullptr ? 1 : 0;
}

void InitVar() {
    _fIn = nullptr;
    for (BYTE*& pbBank : _ppbWBuf) {
        pbBank = nullptr;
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
