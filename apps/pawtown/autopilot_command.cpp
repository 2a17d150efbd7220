// pawtown autopilot: plays every level and a number of quests headless, as a player would, and
// says how each one went (docs/autopilot.md).
#include <charconv>
#include <iostream>
#include <optional>
#include <string>

#include "autopilot.h"
#include "commands.h"
#include "engine/settings_store.h"
#include "options.h"
#include "platform/log.h"
#include "signal_stop.h"
#include "temp_store.h"

namespace {

// Sets both flags, so naming one flow turns the other off. An empty result means the word was
// taken; otherwise it is the message to show.
std::string take_flow(const std::string& word, pt::autopilot::RunOptions& run) {
    if (word != "level" && word != "quest") return "--flow is level or quest, not \"" + word + "\"";
    run.level_flow = word == "level";
    run.quest_flow = word == "quest";
    return {};
}

std::string take_levels(const std::string& word, pt::autopilot::RunOptions& run) {
    if (word == "all") {
        run.settings.levels = -1;
        return {};
    }
    long long n = -1;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), n);
    // The whole word has to be the number: "12x" stops the parser at the x and is refused, as is a
    // number too big for the type. "-1" parses but is refused as negative, so the value that
    // stands for all levels is reached only by "all". 0 is accepted.
    if (word.empty() || error != std::errc() || end != word.data() + word.size() || n < 0 ||
        n > 10000)
        return "--levels takes all or a whole number from 0 to 10000, not \"" + word + "\"";
    run.settings.levels = static_cast<int>(n);
    return {};
}

}  // namespace

int autopilot_command(const Args& args) {
    pt::autopilot::RunOptions run;
    std::string store_path;
    // Starts from the settings' own default and is copied back after parsing, so leaving --quests
    // out keeps that default. The narrowing to int loses nothing within the option's range of 0 to
    // 100000.
    long long quests = run.settings.quests;
    pt::cli::Options options(
        "pawtown autopilot", "",
        "Plays the level flow's levels and the quest flow's quests headless, as a player would,\n"
        "through the on-screen controls, and prints a line for each. Exits with 1 when a level or\n"
        "quest could not be finished or the game wrote an error line.");
    options
        .value("--flow", "level|quest", "plays only that flow; both by default",
               [&](const std::string& w) { return take_flow(w, run); })
        .value("--levels", "all|N", "plays the first N levels; all by default",
               [&](const std::string& w) { return take_levels(w, run); })
        .whole("--quests", "N", "plays N quests; 20 by default", 0, 100000, quests)
        .seed("--seed", "seeds the random source; 1 by default", run.seed)
        .text("--store", "PATH",
              "plays on the settings store at PATH; by default a fresh one, removed afterwards",
              store_path)
        .folder("--content", "DIR", "reads scenes and assets from DIR instead of content/",
                run.content_root);
    std::vector<std::string> operands;
    if (auto status = options.parse(args, operands)) return *status;
    if (!operands.empty())
        return options.usage_error("unexpected argument \"" + operands[0] + "\"");
    run.settings.quests = static_cast<int>(quests);
    for (const char* flow : {"level", "quest"}) {
        // The first letter tells the two flows apart. A flow that was not chosen is skipped, so a
        // content folder holding only the quest flow is enough for --flow quest.
        if ((flow[0] == 'l' ? run.level_flow : run.quest_flow) == false) continue;
        if (std::string missing = pt::cli::missing_flow(run.content_root, flow); !missing.empty()) {
            std::cerr << "pawtown autopilot: " << missing << '\n';
            return 1;
        }
    }

    pt::log::set_echo(false);  // the log is read for its error lines, which are told with context
    // Both stores are declared out here because run.store points into one of them and is used
    // until the last line of the command. The temporary one is made only when no path was given.
    pt::engine::SettingsStore chosen;
    std::optional<pt::cli::TempStore> fresh;
    if (!store_path.empty()) {
        pt::log::set_echo(true);  // why the store cannot be used goes to standard error
        const bool opened = chosen.open(store_path);
        // Echo goes off again before the result is looked at, so the play itself runs with it off.
        pt::log::set_echo(false);
        if (!opened) return 1;
        run.store = &chosen;
    } else {
        // A fresh install's store: the autopilot never plays on the player's progress unless told
        // to.
        fresh.emplace("pawtown-autopilot");
        if (!fresh->ready()) {
            std::cerr << "pawtown autopilot: cannot make a temporary settings store\n";
            return 1;
        }
        run.store = &fresh->store();
    }
    // The run is an argument of this call, so it has finished by the time the chosen store's
    // status is looked at.
    const int status = pt::cli::store_status(chosen, !store_path.empty(), "pawtown autopilot",
                                             pt::autopilot::run(run, std::cout, std::cerr));
    std::cout.flush();
    // When a stop signal ended the run, its status replaces the one from the play.
    return pt::cli::stopped_status("pawtown autopilot", run.store).value_or(status);
}
