// The terminal side, on a pseudo-terminal: the raw keyboard, the mirror, the front end's two
// ways (terminal, plain text), and the terminal put back at exit and after a fatal signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/exit.hpp"
#include "platform/front_end.hpp"
#include "platform/progress_lines.hpp"
#include "platform/screen_dump.hpp"
#include "platform/terminal_keyboard.hpp"
#include "platform/terminal_kind.hpp"
#include "platform/terminal_mirror.hpp"
#include "platform/terminal_renderer.hpp"
#include "platform/terminal_restore.hpp"

namespace km7 {
namespace {

// The final screen of these tests: "NG" at columns 3 and 4 of row 2, as the normal screen
// shows it.
constexpr char kFinalNg[] = "\x1b[0m\n\x1b[0;37;40m  NG\x1b[0m\n";

class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetConsole();
        ClearExitActions();
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0) {
            GTEST_SKIP() << "no pseudo-terminals on this machine";
        }
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave_, 0);
        // Bytes pass unchanged (no LF to CR LF), but input is line by line with echo, as a
        // shell leaves it.
        termios modes{};
        tcgetattr(slave_, &modes);
        modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        modes.c_lflag |= ICANON | ECHO | ISIG;
        tcsetattr(slave_, TCSANOW, &modes);
        original_ = modes;
        fcntl(master_, F_SETFL, O_NONBLOCK);
        // A terminal that can show the screen, unless a test says otherwise.
        SetSize(80, 25);
        const char* term = std::getenv("TERM");
        savedTerm_ = term != nullptr ? std::optional<std::string>(term) : std::nullopt;
        setenv("TERM", "xterm-256color", 1);
    }
    void SetSize(int columns, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ioctl(master_, TIOCSWINSZ, &size);
    }
    void TearDown() override {
        if (savedTerm_) {
            setenv("TERM", savedTerm_->c_str(), 1);
        } else {
            unsetenv("TERM");
        }
        RestoreTerminal();
        ResetConsole();
        if (master_ >= 0) {
            close(slave_);
            close(master_);
        }
    }

    // What the program wrote to the terminal so far; waits up to two seconds for `until`.
    std::string TerminalOutput(const std::string& until) {
        for (int polls = 0; polls < 200 && output_.find(until) == std::string::npos; ++polls) {
            pollfd ready{master_, POLLIN, 0};
            poll(&ready, 1, 10);
            char bytes[4096];
            ssize_t n;
            while ((n = read(master_, bytes, sizeof bytes)) > 0) {
                output_.append(bytes, static_cast<std::size_t>(n));
            }
        }
        return output_;
    }

    static bool EndsWith(const std::string& text, const std::string& end) {
        return text.size() >= end.size() &&
               text.compare(text.size() - end.size(), end.size(), end) == 0;
    }

    ::testing::AssertionResult ModesAreBack() {
        termios now{};
        tcgetattr(slave_, &now);
        if (now.c_lflag != original_.c_lflag || now.c_iflag != original_.c_iflag ||
            now.c_cc[VMIN] != original_.c_cc[VMIN] || now.c_cc[VTIME] != original_.c_cc[VTIME]) {
            return ::testing::AssertionFailure() << "the terminal modes were not restored";
        }
        return ::testing::AssertionSuccess();
    }

    static void DrawNg() {
        gotoxy(3, 2);
        cprintf("NG");
    }

    int master_ = -1;
    int slave_ = -1;
    termios original_{};
    std::string output_;
    std::optional<std::string> savedTerm_;
};

TEST_F(TerminalTest, TheKeyboardTakesEveryKeyAtOnceWithoutEchoAndGivesTheModesBack) {
    TerminalKeyboard keyboard(slave_);
    ASSERT_TRUE(keyboard.EnterRawMode());
    EXPECT_FALSE(keyboard.KeyWaiting());
    EXPECT_EQ(keyboard.ReadKey(), 0);

    // Ctrl-C, a letter and Enter, with no line end to wait for.
    ASSERT_EQ(write(master_, "\x03y\r", 3), 3);
    pollfd ready{slave_, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 2000), 1);
    KeySource* previous = InstallKeySource(&keyboard);
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch(), 3);
    EXPECT_EQ(getch(), 'y');
    EXPECT_EQ(getch(), '\r');
    EXPECT_FALSE(kbhit());
    InstallKeySource(previous);
    // An echo would come before this mark.
    ASSERT_EQ(write(slave_, "|", 1), 1);
    EXPECT_EQ(TerminalOutput("|"), "|");

    RestoreTerminal();
    EXPECT_TRUE(ModesAreBack());
}

TEST_F(TerminalTest, AnythingButATerminalIsNoKeyboard) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    TerminalKeyboard keyboard(pipeEnds[0]);
    EXPECT_FALSE(keyboard.EnterRawMode());
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

TEST_F(TerminalTest, TheMirrorIsCurrentBeforeEveryDelayAndLeavesTheFinalScreenVisible) {
    VirtualClock clock;
    Clock* previous = InstallClock(&clock);
    TerminalMirror mirror(slave_);
    mirror.Start();
    DrawNg();
    delay(5);
    // However the changes were grouped into frames, they come to the same bytes.
    std::string output = TerminalOutput("NG");
    EXPECT_EQ(output.rfind(TerminalRenderer::EnterSequence(), 0), 0u);
    EXPECT_TRUE(EndsWith(output, "\x1b[2;3HNG")) << testing::PrintToString(output);

    mirror.Stop();
    output = TerminalOutput(kFinalNg);
    EXPECT_TRUE(
        EndsWith(output, "\x1b[2;3HNG" + std::string(TerminalRenderer::LeaveSequence()) + kFinalNg))
        << testing::PrintToString(output);
    InstallClock(previous);
}

struct MirrorCase {
    const char* name;
    int columns;
    int rows;
    bool paintsRow25;
};

void PrintTo(const MirrorCase& c, std::ostream* os) { *os << c.name; }

class MirrorTerminalTest : public TerminalTest, public ::testing::WithParamInterface<MirrorCase> {};

// The screen's rows end at 23 and the cursor at 24: a terminal of 24 rows shows it all, and
// is sent nothing for row 25. Progress lines are for terminals that cannot show the screen.
TEST_P(MirrorTerminalTest, TheFrontEndMirrorsAndPutsTheTerminalBackAtExit) {
    const MirrorCase& c = GetParam();
    SetSize(c.columns, c.rows);
    EXPECT_EXIT(
        {
            dup2(slave_, STDIN_FILENO);
            dup2(slave_, STDOUT_FILENO);
            StartConsoleFrontEnd({});
            ProgressLine("a step");
            DrawNg();
            ProgramExit(0x1F4);
        },
        ::testing::ExitedWithCode(0xF4), "^$");
    std::string output = TerminalOutput(kFinalNg);
    EXPECT_EQ(output.rfind(TerminalRenderer::EnterSequence(), 0), 0u);
    EXPECT_TRUE(EndsWith(output, std::string(TerminalRenderer::LeaveSequence()) + kFinalNg))
        << testing::PrintToString(output);
    EXPECT_NE(output.find("\x1b[24;1H"), std::string::npos);
    EXPECT_EQ(output.find("\x1b[25;1H") != std::string::npos, c.paintsRow25);
    EXPECT_TRUE(ModesAreBack());
}

INSTANTIATE_TEST_SUITE_P(Terminals, MirrorTerminalTest,
                         ::testing::Values(MirrorCase{"screen_size", 80, 25, true},
                                           MirrorCase{"one_row_short", 80, 24, false},
                                           MirrorCase{"large", 200, 60, true}),
                         [](const ::testing::TestParamInfo<MirrorCase>& info) {
                             return std::string(info.param.name);
                         });

// The Linux text console (TERM linux) has no alternate screen: the program's screen stays on
// it as the last frame left it, with no second copy printed below, which would scroll it; the
// cursor waits below the last row that shows anything.
TEST_F(TerminalTest, TheLinuxConsoleKeepsTheScreenWithoutASecondCopy) {
    EXPECT_EXIT(
        {
            setenv("TERM", "linux", 1);
            dup2(slave_, STDIN_FILENO);
            dup2(slave_, STDOUT_FILENO);
            StartConsoleFrontEnd({});
            DrawNg();
            ProgramExit(0x1F4);
        },
        ::testing::ExitedWithCode(0xF4), "^$");
    const std::string end = "NG\x1b[0m\x1b[?7h\x1b[?25h\x1b[3;1H";
    std::string output = TerminalOutput(end);
    EXPECT_EQ(output.rfind("\x1b[?7l\x1b[0m\x1b[2J\x1b[?25l", 0), 0u)
        << testing::PrintToString(output);
    EXPECT_TRUE(EndsWith(output, end)) << testing::PrintToString(output);
    EXPECT_EQ(output.find("\x1b[?1049"), std::string::npos);
    EXPECT_EQ(output.find("\n"), std::string::npos);
    EXPECT_TRUE(ModesAreBack());
}

struct PlainCase {
    const char* name;
    const char* term;  // null: TERM unset
    int columns;
    int rows;
    const char*
        warning;  // what standard error shows before the progress lines, a regular expression
};

void PrintTo(const PlainCase& c, std::ostream* os) { *os << c.name; }

class PlainTerminalTest : public TerminalTest, public ::testing::WithParamInterface<PlainCase> {};

// A terminal that cannot show the screen gets progress lines on standard error while the
// program runs, and the final screen once, as plain text, as a file would: no alternate
// screen, no escape sequence; one that is too small is told so first.
TEST_P(PlainTerminalTest, GetsThePlainFinalScreen) {
    const PlainCase& c = GetParam();
    SetSize(c.columns, c.rows);
    EXPECT_EXIT(
        {
            if (c.term == nullptr) {
                unsetenv("TERM");
            } else {
                setenv("TERM", c.term, 1);
            }
            dup2(slave_, STDIN_FILENO);
            dup2(slave_, STDOUT_FILENO);
            StartConsoleFrontEnd({});
            ProgressLine("a step");
            DrawNg();
            ProgramExit(0x1F4);
        },
        ::testing::ExitedWithCode(0xF4),
        std::string(c.warning) + "km7: a step\nkm7: ended with status 244, the screen follows\n$");
    const std::string plain = "\n  NG\n" + std::string(23, '\n');
    std::string output = TerminalOutput(plain);
    EXPECT_EQ(output, plain) << testing::PrintToString(output);
    EXPECT_TRUE(ModesAreBack());
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, PlainTerminalTest,
    ::testing::Values(PlainCase{"term_unset", nullptr, 80, 25, "^"},
                      PlainCase{"term_dumb", "dumb", 80, 25, "^"},
                      PlainCase{"term_empty", "", 80, 25, "^"},
                      PlainCase{"term_unknown", "hp2621", 120, 40, "^"},
                      PlainCase{"narrow", "xterm", 79, 25,
                                "^km7: the terminal has 79x25 cells, fewer than the 80x24 the "
                                "screen needs: progress is shown as lines, the screen once, as "
                                "plain text, at the end\\.\n"},
                      PlainCase{"short", "screen", 132, 23,
                                "^km7: the terminal has 132x23 cells, fewer than the 80x24 the "
                                "screen needs: .*\n"}),
    [](const ::testing::TestParamInfo<PlainCase>& info) { return std::string(info.param.name); });

TEST(TerminalKind, KnownFamiliesTakeTheScreenAndNothingElseDoes) {
    for (const char* term :
         {"xterm", "xterm-256color", "screen.xterm-256color", "tmux-256color", "rxvt-unicode",
          "linux", "st", "st-256color", "alacritty", "kitty", "foot", "putty", "vte-256color"}) {
        EXPECT_TRUE(TermTakesTheScreen(term)) << term;
    }
    for (const char* term :
         {"dumb", "", "vt52", "vt100", "vt220", "emacs", "unknown", "hp2621", "sterm"}) {
        EXPECT_FALSE(TermTakesTheScreen(term)) << term;
    }
    EXPECT_FALSE(TermTakesTheScreen(nullptr));
    // Only the Linux console of those has a single screen.
    for (const char* term : {"linux", "linux-16color"}) {
        EXPECT_FALSE(TermHasAlternateScreen(term)) << term;
    }
    for (const char* term : {"xterm", "screen", "tmux-256color", "putty", "st"}) {
        EXPECT_TRUE(TermHasAlternateScreen(term)) << term;
    }
}

TEST_F(TerminalTest, AFatalSignalPutsTheTerminalBackAndStillEndsTheProcess) {
    EXPECT_EXIT(
        {
            dup2(slave_, STDIN_FILENO);
            dup2(slave_, STDOUT_FILENO);
            StartConsoleFrontEnd({});
            std::raise(SIGTERM);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    std::string leave(TerminalRenderer::LeaveSequence());
    EXPECT_TRUE(EndsWith(TerminalOutput(leave), leave));
    EXPECT_TRUE(ModesAreBack());
}

// Output to a file stays as it is: the final screen alone, no progress line.
TEST_F(TerminalTest, WithoutATerminalTheFinalScreenIsPlainTextAndTheDumpIsWritten) {
    std::string dir = (std::filesystem::temp_directory_path() / "km7-front-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    std::string textPath = dir + "/out.txt";
    std::string dumpPath = dir + "/screen.txt";
    EXPECT_EXIT(
        {
            int out = open(textPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, STDOUT_FILENO);
            dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
            StartConsoleFrontEnd({dumpPath});
            ProgressLine("a step");
            DrawNg();
            setcursortype(CursorShape::kHidden);
            ProgramExit(0x1F5);
        },
        ::testing::ExitedWithCode(0xF5), "^$");
    std::ifstream text(textPath);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(text), {}),
              "\n  NG\n" + std::string(23, '\n'));
    std::string error;
    std::optional<ScreenModel> dump = ReadScreenDump(dumpPath, &error);
    ASSERT_TRUE(dump.has_value()) << error;
    EXPECT_EQ(dump->RowText(2).substr(0, 5), "  NG ");
    EXPECT_EQ(dump->cursorX, 5);
    EXPECT_EQ(dump->cursorY, 2);
    EXPECT_EQ(dump->shape, CursorShape::kHidden);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace km7
