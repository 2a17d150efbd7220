// For tests that run the pawtown executable as a separate process, and read files back.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace pt::testing {

// A whole file as bytes; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct Outcome {
    int code = -1;         // the exit status; -1 when it did not exit normally
    int signal = 0;        // the signal that ended it, when one did
    std::string out, err;  // standard output and error
};

// How a program is started besides its arguments.
struct Start {
    std::filesystem::path folder;  // where it runs; the test's own working directory when empty
    std::vector<std::string> env;  // "NAME=value" added to (or replacing in) the environment
    // Signals blocked in it from its first instruction, as a launcher holds them back while it
    // starts a program (the blocked set survives the start; a signal sent meanwhile waits).
    std::vector<int> held;
};

// A program started without a shell (argv[0] is its path), its output going to files in a
// scratch folder. One still running when the object goes is killed.
class Child {
  public:
    Child(std::vector<std::string> argv, const std::filesystem::path& scratch,
          const Start& start = {})
        : out_(scratch / "stdout"), err_(scratch / "stderr") {
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        std::vector<std::string> env = start.env;
        for (char** e = environ; *e; ++e) {
            const std::string var = *e;
            bool replaced = false;
            for (const std::string& given : start.env)
                replaced = replaced ||
                           var.substr(0, var.find('=') + 1) == given.substr(0, given.find('=') + 1);
            if (!replaced) env.push_back(var);
        }
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        if (!start.folder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, start.folder.c_str());
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (!start.held.empty()) {
            sigset_t held;
            sigemptyset(&held);
            for (int s : start.held) sigaddset(&held, s);
            posix_spawnattr_setsigmask(&attributes, &held);
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        }
        if (posix_spawn(&pid_, args[0], &actions, &attributes, args.data(), envp.data()) != 0)
            pid_ = 0;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (pid_ > 0) wait(0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    void signal(int sig) const {
        if (pid_ > 0) kill(pid_, sig);
    }
    // What it printed on standard output so far.
    std::string out() const { return read_file(out_); }
    // Waits for `seconds` at most (for ever when none is given); one still running then is
    // killed, which its outcome shows (signal 9).
    Outcome wait(std::optional<double> seconds = std::nullopt) {
        Outcome run;
        if (pid_ <= 0) return run;
        int status = 0;
        if (seconds) {
            const auto until =
                std::chrono::steady_clock::now() + std::chrono::duration<double>(*seconds);
            while (waitpid(pid_, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() >= until) {
                    kill(pid_, SIGKILL);
                    waitpid(pid_, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        } else {
            waitpid(pid_, &status, 0);
        }
        pid_ = 0;
        if (WIFEXITED(status)) run.code = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
        run.out = read_file(out_);
        run.err = read_file(err_);
        return run;
    }

  private:
    std::filesystem::path out_, err_;
    pid_t pid_ = 0;
};

// Runs a program to its end (see Child); it runs in `folder` when one is given.
inline Outcome run_process(std::vector<std::string> argv, const std::filesystem::path& scratch,
                           const std::filesystem::path& folder = {}) {
    return Child(std::move(argv), scratch, Start{folder, {}, {}}).wait();
}

}  // namespace pt::testing
