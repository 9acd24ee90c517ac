/*
 * Starts a built tool as a child process and collects what it leaves behind. Arguments and a
 * merged environment become null-terminated pointer arrays, the child's standard streams are
 * redirected to files, and the waiting form reads those files back once the child has ended. The
 * file helpers work on raw bytes, so contents can be compared exactly.
 */
#include "tests/support/tool_run.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/test_image.hpp"

extern char** environ;

namespace km7::test {
namespace {

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        // An entry without an equals sign counts as a name as a whole, because substr accepts npos
        // as its length.
        std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const std::string& added : extra) {
            replaced = replaced || added.substr(0, added.find('=')) == name;
        }
        // Dropping the inherited entry keeps a name from appearing twice, where the child might
        // find the old value first.
        if (!replaced) {
            merged.push_back(text);
        }
    }
    merged.insert(merged.end(), extra.begin(), extra.end());
    return merged;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) {
        // These pointers borrow the strings' own buffers: the vector must outlive the spawn call
        // and not change before it.
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// build/<tool> started with standard input empty and its output and errors written to these
// files: the process id, or -1.
pid_t Spawn(const std::string& tool, const std::vector<std::string>& args,
            const std::vector<std::string>& environment, const std::string& outPath,
            const std::string& errPath) {
    const std::string path = ToolPath(tool);
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envp = MergedEnvironment(environment);
    std::vector<char*> argPointers = Pointers(argv);
    std::vector<char*> envPointers = Pointers(envp);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child performs these opens in the order added, before the tool's own code runs.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, path.c_str(), &actions, nullptr, argPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number instead of setting errno, and after a failure the
    // process id has no defined value.
    return spawned == 0 ? pid : -1;
}

}  // namespace

std::string ToolPath(const std::string& tool) {
    const char* dir = std::getenv("KM7_BUILD_DIR");
    return std::string(dir != nullptr ? dir : KM7_BUILD_DIR) + "/" + tool;
}

pid_t StartTool(const std::string& tool, const std::vector<std::string>& args) {
    // Nothing here reaps the child: the caller has to wait for the returned id, or it stays a
    // zombie until the test process ends.
    return Spawn(tool, args, {}, "/dev/null", "/dev/null");
}

ToolRun RunTool(const std::string& tool, const std::vector<std::string>& args,
                const std::vector<std::string>& environment) {
    // Files take any amount of output, so the child can't block on a full pipe while this side
    // only waits. A second run of the same tool in one test reuses and truncates them.
    const std::string outPath = TempPath(tool + ".out");
    const std::string errPath = TempPath(tool + ".err");
    ToolRun run;
    const pid_t pid = Spawn(tool, args, environment, outPath, errPath);
    if (pid < 0) {
        run.err = "cannot start " + ToolPath(tool);
        return run;
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // A tool ended by a signal has no exit status and reports -1, which no normal exit can give,
    // as those are 0 to 255.
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    run.out = ReadFileBytes(outPath);
    run.err = ReadFileBytes(errPath);
    return run;
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened reads as an empty string, just like an empty file.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A last line without a newline still counts: "a\nb" gives two lines, "a\n" gives one. A
    // carriage return stays in the line.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace km7::test
