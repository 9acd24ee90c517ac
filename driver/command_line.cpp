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

}  // namespace

BYTE fgChkUsage(int iArgc, char** ppcArgv) {
    if (iArgc < 2 || iArgc > 4) {
        return 0;
    }
    _dStartAddr = 0;

    bool fgBinary = (iArgc >= 3 && strcasecmp(ppcArgv[2], "B") == 0) ||
                    (iArgc >= 4 && strcasecmp(ppcArgv[3], "B") == 0);
    _fgHexFile = fgBinary ? 0 : 1;

    if (iArgc >= 3) {
        _bMode = bLowByteOfDecimal(ppcArgv[2]);
        if (_bMode >= 1 && _bMode <= 4) {
            const PositionName& position = kPositions[_bMode - 1];
            _wPort = position.wPort;
            _bMSSel = position.bMSSel;
            _force = 1;
            printxy1(26, 9, position.pcName);
        }
    }

    if (std::strcmp(ppcArgv[1], "/?") == 0) {
        return 0;
    }
    std::size_t uLen = std::strlen(ppcArgv[1]);
    if (uLen > kMaxArgument) {
        return 0;
    }
    for (std::size_t i = 0; i < uLen; ++i) {
        char c = ppcArgv[1][i];
        acFileName[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    std::memcpy(acFileName + uLen, _fgHexFile ? ".HEX" : ".KBN", 5);
    _ppcFName[0] = acFileName;
    return 1;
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
