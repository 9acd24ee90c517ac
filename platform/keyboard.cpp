/*
 * Forwards both key calls to one process-wide source, held as a plain pointer that is never
 * deleted here, so a source must outlive its installation.
 */
#include "platform/keyboard.hpp"

namespace km7 {
namespace {

KeySource* installedSource = nullptr;

}  // namespace

KeySource* InstallKeySource(KeySource* source) {
    KeySource* previous = installedSource;
    installedSource = source;
    return previous;
}

int kbhit() { return installedSource != nullptr && installedSource->KeyWaiting() ? 1 : 0; }

int getch() {
    if (installedSource == nullptr || !installedSource->KeyWaiting()) {
        return 0;
    }
    return installedSource->ReadKey();
}

}  // namespace km7
