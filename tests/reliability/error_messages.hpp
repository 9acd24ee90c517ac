// The error exit's messages as a run shows them on row 22, written out once for the reliability
// tests that judge how a run ended; and the HEX records those tests build bad images from.
#pragma once

namespace km7::test {

inline constexpr char kFormat[] = "input file format mismatched!";
inline constexpr char kCannotOpen[] = "fail to open input file!";
inline constexpr char kCannotRead[] = "fail to read input file!";
inline constexpr char kFwModel[] = "unsuitable F/W model";
inline constexpr char kTooSmall[] = "flash size is smaller then the selected address!";
inline constexpr char kVerifyFailed[] = "verify flash failed!";
inline constexpr char kEraseFailed[] = "fail to erase flash!";
inline constexpr char kWriteFailed[] = "fail to write flash!";
inline constexpr char kNoMemory[] = "fail to allocate memory!";
inline constexpr char kCheckPort[] = "fail to initial IDE port, check the IDE port!";
inline constexpr char kReboot[] = "fail to initial IDE port, please reboot PC!";
inline constexpr char kModel[] = "unsuitable model";
inline constexpr char kIdentify[] = "fail to identify the flash type!";
inline constexpr char kOpenOutput[] = "fail to open output file!";
inline constexpr char kWriteOutput[] = "fail to write output file!";
inline constexpr char kReadFlash[] = "fail to read flash!";

// The shortest end-of-window record (type 0x55: another window follows in the file) and
// end-of-file record.
inline constexpr char kEndOfWindow[] = ":00000155AA\r\n";
inline constexpr char kEndOfFile[] = ":00000001FF\r\n";

}  // namespace km7::test
