// For tests that run the pawtown executable as a separate process, and read files back.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pt::testing {

// A whole file as bytes; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct Outcome {
    int code = -1;           // the exit status; -1 when it did not exit normally
    int signal = 0;          // the signal that ended it, when one did
    bool timed_out = false;  // it was still running when its time was up, and was killed
    std::string out, err;    // standard output and error
};

// Waits for a process, for at most `seconds` when that is above 0; then kills it.
inline int wait_for(pid_t pid, double seconds, bool& timed_out) {
    int status = 0;
    if (seconds <= 0) {
        waitpid(pid, &status, 0);
        return status;
    }
    for (int waited_ms = 0; waitpid(pid, &status, WNOHANG) == 0; waited_ms += 10) {
        if (waited_ms >= seconds * 1000) {
            timed_out = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(10000);
    }
    return status;
}

// Runs a program (argv[0] is its path) without a shell, its output going to files in a
// scratch folder, and waits for it (for at most `seconds`, when given). It runs in `folder` when
// one is given.
inline Outcome run_process(std::vector<std::string> argv, const std::filesystem::path& scratch,
                           const std::filesystem::path& folder = {}, double seconds = 0) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const std::string out = (scratch / "stdout").string();
    const std::string err = (scratch / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    Outcome run;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    const int status = wait_for(pid, seconds, run.timed_out);
    if (WIFEXITED(status)) run.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    run.out = read_file(out);
    run.err = read_file(err);
    return run;
}

}  // namespace pt::testing
