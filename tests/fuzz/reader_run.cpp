#include "tests/fuzz/reader_run.hpp"

#include <cstdio>
#include <cstdlib>

#include "image/banks.hpp"
#include "image/image_check.hpp"
#include "image/image_state.hpp"
#include "image/read_file.hpp"
#include "platform/exit.hpp"
#include "platform/heap.hpp"
#include "platform/recording_bus.hpp"
#include "tests/fuzz/work_folder.hpp"
#include "ui/err_msg.hpp"

namespace km7::fuzz {
namespace {

// The reader keeps nothing from window to window but the stream position: a few windows show
// all it does, and an input of many end-of-window records stops here.
constexpr int kWindowLimit = 4;

constexpr char kInputName[] = "image";

// Written and opened in the work folder, by a name relative to it.
void OpenInput(ImageState& image, bool hex, const std::string& contents) {
    const InWorkFolder inside;
    std::FILE* file = std::fopen(kInputName, "wb");
    Require(file != nullptr, "cannot write the input file");
    std::fwrite(contents.data(), 1, contents.size(), file);
    std::fclose(file);
    image._fIn = kfopen(kInputName, hex ? "r" : "rb");
}

// What the program's run undoes at the error exit, for the readers alone: the image file and
// the window's banks. There is no drive here to leave flash mode. Registered with the error
// exit for as long as it lasts.
class ReaderTidy final : public RunTidy {
public:
    explicit ReaderTidy(ImageState& image) : image_(image) { RegisterRunTidy(this); }
    ~ReaderTidy() { RegisterRunTidy(nullptr); }
    ReaderTidy(const ReaderTidy&) = delete;
    ReaderTidy& operator=(const ReaderTidy&) = delete;

    void TidyAtExit() override {
        CloseImage(image_);
        ReleaseBanks(image_);
    }
    void LeaveTheDriveAlone() override {}
    void SayAfterFailure() override {}

private:
    ImageState& image_;
};

bool AllReleased(const ImageState& image) {
    for (BYTE* bank : image._ppbWBuf) {
        if (bank != nullptr) {
            return false;
        }
    }
    return HeapLiveBlocks() == 0;
}

}  // namespace

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz: broken: %s\n", what);
        std::abort();
    }
}

RunEnd RunReader(bool hex, const std::string& contents, int allocFailure, long readErrorAt,
                 const std::function<void(const Window&)>& onWindow) {
    static RecordingBus bus;
    InstallPortBus(&bus);
    bus.Clear();
    SetExitHandler(ThrowingExitHandler);
    HeapClearFailure();

    if (readErrorAt >= 0) {
        FileInjectReadError(readErrorAt);
    }
    ImageState image;
    image._fgHexFile = hex ? 1 : 0;
    OpenInput(image, hex, contents);
    Require(image._fIn != nullptr, "cannot open the input file");
    const ReaderTidy tidy(image);
    if (allocFailure > 0) {
        HeapInjectFailure(allocFailure);
    }

    RunEnd end;
    try {
        while (end.windows < kWindowLimit) {
            end.result = iReadFile(image);
            if (end.result == -2) {
                Require(AllReleased(image), "a failed binary read kept its banks");
            }
            if (end.result < 0) {
                break;
            }
            Require(image._dISize == kWindowSize, "a loaded window is not 65536 bytes");
            const BYTE* const* banks = image._ppbWBuf;
            Require(banks[0] != nullptr && banks[1] != nullptr, "a loaded bank is missing");
            Require(banks[2] == nullptr && banks[3] == nullptr, "banks 2 and 3 allocated");
            static std::uint8_t window[kWindowSize];
            std::copy(banks[0], banks[0] + kBankSize, window);
            std::copy(banks[1], banks[1] + kBankSize, window + kBankSize);
            ++end.windows;
            onWindow(Window{window, end.result});
            ReleaseBanks(image);
            if (end.result == 1) {
                break;
            }
        }
    } catch (const ProgramExited& exited) {
        end.exitStatus = exited.status;
        Require(image._fIn == nullptr, "the error exit left the image open");
        Require(AllReleased(image), "the error exit kept a bank");
    }
    ReleaseBanks(image);
    Require(HeapLiveBlocks() == 0, "an image bank was lost");
    CloseImage(image);
    Require(OpenFileCount() == 0, "a file was left open");
    HeapClearFailure();
    return end;
}

}  // namespace km7::fuzz
