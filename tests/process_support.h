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
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    void signal(int sig) const {
        if (pid_ > 0) kill(pid_, sig);
    }
    // What it printed on standard output so far.
    std::string out() const { return read_file(out_); }
    // Waits for it, for at most `seconds` when that is above 0; one still running then is
    // killed, which its outcome says.
    Outcome wait(double seconds = 0) {
        Outcome run;
        if (pid_ <= 0) return run;
        const int status = wait_for(pid_, seconds, run.timed_out);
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

// Runs a program (see Child) and waits for it (for at most `seconds`, when given). It runs in
// `folder` when one is given.
inline Outcome run_process(std::vector<std::string> argv, const std::filesystem::path& scratch,
                           const std::filesystem::path& folder = {}, double seconds = 0) {
    return Child(std::move(argv), scratch, Start{folder, {}, {}}).wait(seconds);
}

}  // namespace pt::testing
