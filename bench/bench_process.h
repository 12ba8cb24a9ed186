// bench_process.h — what the benchmark programs share: a program run as a whole process and
// timed from outside, and the 80-byte records of a request file.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace zeb::bench {

struct ChildRun {
    double wall = 0;  // seconds
    double cpu = 0;   // user and system seconds
    long maxRssKb = 0;
    int exitCode = -1;  // 128 + signal for a child a signal ended
};

// Runs argv (looked up on PATH unless it names a path) in cwd. Standard input is `input`
// through a pipe closed after it, or /dev/null; standard output goes to /dev/null, and standard
// error too when quiet.
inline ChildRun RunChild(const std::vector<std::string>& argv, const std::string& cwd,
                         const std::string* input = nullptr, bool quiet = true) {
    ChildRun run;
    int pipeFds[2] = {-1, -1};
    if (input != nullptr && pipe(pipeFds) != 0) return run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return run;
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        if (input != nullptr) {
            dup2(pipeFds[0], 0);
            close(pipeFds[0]);
            close(pipeFds[1]);
        } else {
            dup2(null, 0);
        }
        dup2(null, 1);
        if (quiet) dup2(null, 2);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (input != nullptr) {
        close(pipeFds[0]);
        const ssize_t written = write(pipeFds[1], input->data(), input->size());
        (void)written;  // a child that ends early reads less
        close(pipeFds[1]);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.maxRssKb = usage.ru_maxrss;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// Seconds of a run that ended with exit code 0; -1 otherwise.
inline double SecondsOfGoodRun(const ChildRun& run) { return run.exitCode == 0 ? run.wall : -1; }

// Seconds a program with arguments took in a directory, standard input from /dev/null; -1 when
// it failed. Standard error is kept unless quiet.
inline double SecondsOf(const std::vector<std::string>& argv, const std::string& cwd,
                        bool quiet = true) {
    return SecondsOfGoodRun(RunChild(argv, cwd, nullptr, quiet));
}

// A printf pattern with one number: the names of the many files a benchmark makes.
inline std::string Numbered(const char* format, int n) {
    char text[64];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// One 80-byte request record: a length byte and up to 79 characters.
inline std::string Record(const std::string& text) {
    std::string record(80, '\0');
    const size_t n = std::min<size_t>(79, text.size());
    record[0] = static_cast<char>(n);
    std::copy_n(text.begin(), n, record.begin() + 1);
    return record;
}

// A scratch folder for whole zeb runs: a program directory with a copy of zeb (from the
// build's program directory) and a zebos.cnf that maps C: to root/c.
struct ScratchZeb {
    std::filesystem::path root, c;
    std::string zeb;  // the copy to run
};
inline std::optional<ScratchZeb> MakeScratchZeb(const std::string& name,
                                                const std::string& programDirectory) {
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return std::nullopt;
    ScratchZeb scratch{pattern, fs::path(pattern) / "c", {}};
    const fs::path prog = scratch.root / "prog";
    fs::create_directories(prog);
    fs::create_directories(scratch.c);
    fs::copy_file(fs::path(programDirectory) / "zeb", prog / "zeb");
    std::ofstream(prog / "zebos.cnf") << "drive C: " << scratch.c.string() << "\n";
    scratch.zeb = (prog / "zeb").string();
    return scratch;
}

}  // namespace zeb::bench
