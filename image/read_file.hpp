// Loads the next image window from _fIn into the image banks: the HEX reader when _fgHexFile
// is set, the binary reader otherwise.
#pragma once

#include "platform/types.hpp"

namespace km7 {

extern BYTE _wHexSum;  // sum modulo 256 of the current HEX record (8 bits despite its prefix)

// Where the HEX reader stands, for tools that name a malformed record; reading never looks at
// them. Characters are counted as the text-mode stream delivers them, from the last
// ResetImageState on.
extern DWORD _dHexChars;   // characters taken from _fIn
extern DWORD _dHexRecord;  // _dHexChars at the current record's ':'; 0 while looking for one

void Scan(char cChr);
BYTE bGetN();
BYTE bGetByte();

// What loading one window came to, with the reader's own numbers.
enum eReadResult : int {
    READ_MORE = 2,         // the window is loaded and another follows
    READ_LAST = 1,         // the window is loaded and is the image's last
    READ_BAD_RECORD = -1,  // a malformed HEX record
    READ_FAILED = -2,      // an empty file or a read error (binary)
};

eReadResult iReadFile();
// The two branches of iReadFile.
eReadResult iReadHexFile();
eReadResult iReadBinFile();
// The binary reader starts afresh: called whenever the image file has been opened.
void ResetBinaryReader();

}  // namespace km7
