// pawtown scenario: runs scenario scripts (docs/scenarios.md) and says how many passed.
#include <iostream>
#include <string>

#include "commands.h"
#include "engine/settings_store.h"
#include "options.h"
#include "platform/log.h"
#include "scenario_runner.h"
#include "signal_stop.h"

// Reads the options into `run`, opens the shared store if one is named, plays the files and turns
// the outcome into an exit code.
int scenario_command(const Args& args) {
    pt::scenario::RunOptions run;
    std::string store_path;
    pt::cli::Options options(
        "pawtown scenario", "FILE...",
        "Plays scenario scripts headless, each in a fresh engine with a fresh settings store, and "
        "says\nhow many passed. Exits with 0 when all passed, 1 when one failed.");
    options
        .text("--store", "PATH", "shares the settings store at PATH between the files", store_path)
        .seed("--seed", "seeds the random source; 1 by default", run.seed)
        .folder("--content", "DIR", "reads scenes and assets from DIR instead of content/",
                run.content_root)
        .folder("--screenshots", "DIR",
                "writes the pictures of the scripts' screenshot commands into DIR (an existing "
                "folder);\nwithout it they draw nothing",
                run.screenshots)
        .value("--time-limit", "S",
               "stops a file that runs longer than S seconds of real time; 60 by default",
               [&run](const std::string& word) -> std::string {
                   // The returned text is the error to show; an empty one accepts the word. Zero
                   // is refused here, as it would leave a file no time to run.
                   const auto seconds = pt::cli::parse_seconds(word);
                   if (!seconds || *seconds <= 0)
                       return "--time-limit takes a number of seconds above 0 and at most "
                              "1000000, not \"" +
                              word + "\"";
                   run.time_limit = *seconds;
                   return {};
               });
    std::vector<std::string> files;
    // A status from the parser ends the command at once with that exit code; otherwise `files`
    // holds the words that are not options.
    if (auto status = options.parse(args, files)) return *status;
    if (files.empty()) return options.usage_error("no scenario file given");

    // Declared out here because `run` keeps a pointer to it, so it has to outlive the run and the
    // status calls after it. Without --store it is never opened and run.shared_store is not set to
    // it.
    pt::engine::SettingsStore shared;
    if (!store_path.empty()) {
        pt::log::set_echo(true);  // why the store cannot be used goes to standard error
        const bool opened = shared.open(store_path);
        pt::log::set_echo(false);
        // An in-memory stand-in would not keep keys between files, which is what --store is for.
        if (!opened) return 1;
        run.shared_store = &shared;
    }
    pt::log::set_echo(false);  // the log is read back, not shown; failures show its end
    const int failed = pt::scenario::run_scenario_files(files, run, std::cout, std::cerr);
    // The number of failed files is folded into 0 or 1: three failed files still give 1.
    const int status =
        pt::cli::store_status(shared, !store_path.empty(), "pawtown scenario", failed == 0 ? 0 : 1);
    std::cout.flush();
    // When stopped_status has a value it takes the place of the status worked out above.
    return pt::cli::stopped_status("pawtown scenario", run.shared_store).value_or(status);
}
