// Keyboard test and read. With no key source installed there are never any keys (standard
// input not a terminal).
#pragma once

namespace km7 {

class KeySource {
public:
    virtual ~KeySource() = default;
    virtual bool KeyWaiting() = 0;
    virtual int ReadKey() = 0;
};

KeySource* InstallKeySource(KeySource* source);

// Non-zero when a key is waiting.
int kbhit();
// One key without echo; 0 when none is waiting.
int getch();

}  // namespace km7
