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

// 2 another window follows; 1 the last window; -1 malformed HEX record; -2 empty file or
// read error (binary).
int iReadFile();
// The two branches of iReadFile.
int iReadHexFile();
int iReadBinFile();
// The binary reader starts afresh: called whenever the image file has been opened.
void ResetBinaryReader();

}  // namespace km7
