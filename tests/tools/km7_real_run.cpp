#include "tests/tools/km7_real_run.hpp"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/mount_namespace.hpp"
#include "tests/support/test_image.hpp"
#include "tests/tools/km7_image_run.hpp"

namespace km7::test {
namespace {

// Not a status of km7 (0, 1, 240-255): the child could not set the wire and ran nothing.
constexpr int kNoTripwire = 125;

#if defined(__x86_64__)
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__i386__)
constexpr unsigned kArch = AUDIT_ARCH_I386;
#endif

// In the child: a user and mount namespace of its own, where `tablePath` is /proc/ioports.
bool SeePortTable(const std::string& tablePath) {
    return EnterOwnMountNamespace() &&
           mount(tablePath.c_str(), "/proc/ioports", nullptr, MS_BIND, nullptr) == 0;
}

// build/km7 where the user nobody can reach it: the build tree may lie in a folder that only
// its owner enters (a clone under /root, or in a folder of mktemp -d), so the run takes a copy
// in a folder of the test's own, that folder and the process's folder above it opened to
// everyone for search, the copy for reading and running.
std::string ReachableCopy(const std::string& tool) {
    namespace fs = std::filesystem;
    const fs::path folder = TempPath("tool");
    fs::create_directories(folder);
    const fs::path copy = folder / fs::path(tool).filename();
    fs::copy_file(tool, copy, fs::copy_options::overwrite_existing);
    constexpr fs::perms kSearch =
        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec;
    fs::permissions(folder.parent_path(), kSearch, fs::perm_options::add);
    fs::permissions(folder, kSearch, fs::perm_options::add);
    fs::permissions(copy,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    return copy.string();
}

}  // namespace

bool InstallTripwire(std::initializer_list<long> calls) {
#if defined(__x86_64__) || defined(__i386__)
    constexpr unsigned kX32CallBit = 0x40000000;
    std::vector<sock_filter> program{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    // Every watched call, and every call of the x32 ABI, jumps to the kill at the end.
    const auto watched = static_cast<unsigned char>(calls.size());
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, kX32CallBit,
                               static_cast<unsigned char>(watched + 1), 0));
    unsigned char left = watched;
    for (long call : calls) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call),
                                   static_cast<unsigned char>(left), 0));
        --left;
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
#else
    // No port instructions in km7 on other machines: nothing to watch.
    (void)calls;
    return true;
#endif
}

RealToolRun RunRealToolBehindTripwire(const std::vector<std::string>& args,
                                      const std::vector<std::string>& environment,
                                      const RealToolSetup& setup) {
    std::string tablePath;
    if (setup.portTable) {
        tablePath = TempPath("ioports");
        WriteFileBytes(tablePath, *setup.portTable);
    }
    std::string tool = std::string(KM7_BUILD_DIR) + "/km7";
    if (setup.unprivileged) {
        tool = ReachableCopy(tool);
    }
    std::string outPath = TempPath("km7.out");
    std::string errPath = TempPath("km7.err");
    std::vector<std::string> argv{tool};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envp = environment;
    auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> list;
        for (std::string& s : strings) {
            list.push_back(s.data());
        }
        list.push_back(nullptr);
        return list;
    };
    std::vector<char*> argPointers = pointers(argv);
    std::vector<char*> envPointers = pointers(envp);

    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0) {
            _exit(kNoTripwire);
        }
        if (setup.portTable && !SeePortTable(tablePath)) {
            _exit(kNoTripwire);
        }
        constexpr uid_t kNobody = 65534;
        if (setup.unprivileged && getuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            _exit(kNoTripwire);
        }
#if defined(__x86_64__) || defined(__i386__)
        if (!InstallTripwire({__NR_ioperm, __NR_iopl})) {
            _exit(kNoTripwire);
        }
#endif
        execve(tool.c_str(), argPointers.data(), envPointers.data());
        _exit(127);
    }
    RealToolRun run;
    int wstatus = 0;
    if (pid < 0 || waitpid(pid, &wstatus, 0) != pid) {
        return run;
    }
    run.started = !(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == kNoTripwire);
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    run.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
    run.out = ReadFileBytes(outPath);
    run.err = ReadFileBytes(errPath);
    return run;
}

}  // namespace km7::test
