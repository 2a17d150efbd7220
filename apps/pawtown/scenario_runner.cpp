#include "scenario_runner.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/device_backend.h"
#include "engine/engine.h"
#include "engine/settings_store.h"
#include "platform/device.h"
#include "platform/log.h"
#include "scenario_commands.h"
#include "scenario_script.h"
#include "temp_store.h"

namespace pt::scenario {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t log_tail = 10;

void report(std::ostream& err, const std::string& file, int line, const std::string& message) {
    err << file;
    if (line > 0) err << ':' << line;
    err << ": " << message << '\n';
}

// The end of the debug log, which usually tells why a step did not do what it should.
void report_log_tail(std::ostream& err) {
    const auto& lines = log::lines();
    if (lines.empty()) return;
    const std::size_t first = lines.size() > log_tail ? lines.size() - log_tail : 0;
    err << "  last log lines:\n";
    for (std::size_t i = first; i < lines.size(); ++i)
        err << "    " << (lines[i].level == log::Level::error ? "error: " : "") << lines[i].text
            << '\n';
}

// A message of a bad line quotes the line's words, which may be long: kept to a line's worth.
constexpr std::size_t longest_message = 1000;

// The first faults of a file, and how many more there are: a file of nothing but bad lines
// must not bury the terminal.
void report_faults(std::ostream& err, const std::string& file, const std::vector<Fault>& faults) {
    for (std::size_t i = 0; i < faults.size() && i < shown_faults; ++i) {
        std::string message = faults[i].message;
        if (message.size() > longest_message) {
            std::size_t cut = longest_message;  // not inside a character of several bytes
            while (cut > 0 && (static_cast<unsigned char>(message[cut]) & 0xC0) == 0x80) --cut;
            message = message.substr(0, cut) + "... (cut short)";
        }
        report(err, file, faults[i].line, message);
    }
    if (faults.size() > shown_faults)
        report(err, file, 0,
               std::to_string(faults.size() - shown_faults) + " more bad lines not shown (" +
                   std::to_string(faults.size()) + " in all)");
}

// Every command known, every count and number right, before anything runs.
void check_script(const Script& script, std::vector<Fault>& faults) {
    for (const Step& step : script.steps) {
        try {
            check_step(step);
        } catch (const StepFailure& f) {
            faults.push_back(Fault{step.line, f.what()});
        }
    }
}

// Why an expectation may see less than the script meant: a press waits for the next frame,
// and once the game asks to quit no frame runs.
std::string with_hint(const Context& c, const Step& step, std::string message) {
    if (step.words[0] != "expect" && step.words[0] != "wait-until") return message;
    if (c.input_queued)
        message += " (a press or key is still queued: it is delivered by the next frame)";
    if (!c.tap_note.empty()) message += " (" + c.tap_note + ")";
    if (device::quit_requested()) message += " (the game asked to quit: frames no longer run)";
    return message;
}

bool run_steps(const Script& script, Context& c, std::ostream& err) {
    for (const Step& step : script.steps) {
        std::optional<std::string> failure;
        try {
            check_time_limit(c);
            run_step(c, step);
        } catch (const StepFailure& f) {
            failure = with_hint(c, step, f.what());
        } catch (const std::exception& e) {
            failure = std::string("unexpected error: ") + e.what();
        }
        if (failure) {
            report(err, script.file, step.line, *failure);
            report_log_tail(err);
            return false;
        }
        // The frames of the step ended with the frame in which a stop signal came.
        if (const int signal = engine::stop_signal()) {
            report(err, script.file, step.line,
                   std::string("stopped by ") + engine::signal_name(signal));
            return false;
        }
    }
    return true;
}

// What the game asks of the device while a file runs: links are recorded, never opened. Each
// file's engine starts as a fresh start finds the device (the machine's memory, the clock's
// day, full volume, no quit asked for).
class DeviceInUse {
  public:
    explicit DeviceInUse(Context& context) {
        engine::set_url_opener(
            [&context](std::string_view url) { context.opened.emplace_back(url); });
    }
    ~DeviceInUse() { engine::set_url_opener(nullptr); }
    DeviceInUse(const DeviceInUse&) = delete;
    DeviceInUse& operator=(const DeviceInUse&) = delete;
};

bool run_in_engine(const Script& script, const RunOptions& options, engine::SettingsStore& store,
                   std::ostream& err) {
    engine::EngineOptions engine_options;
    engine_options.seed = options.seed;
    engine_options.content_root = options.content_root;
    engine_options.store = &store;
    engine::Engine engine(engine_options);
    std::error_code ec;
    const auto deadline =
        Context::Clock::now() + std::chrono::duration_cast<Context::Clock::duration>(
                                    std::chrono::duration<double>(options.time_limit));
    Context context{.engine = engine,
                    .store = store,
                    .folder = fs::absolute(script.file, ec).parent_path(),
                    .time_limit = options.time_limit,
                    .deadline = deadline,
                    .screenshots = options.screenshots};
    const DeviceInUse device(context);
    return run_steps(script, context, err);
}

}  // namespace

bool run_scenario_file(const std::string& file, const RunOptions& options, std::ostream& err) {
    Script script;
    std::vector<Fault> faults = read_script(file, script);
    check_script(script, faults);  // the lines that did read, so that all show at once
    if (faults.empty() && script.steps.empty())
        faults.push_back(Fault{0, "has no commands: an empty scenario checks nothing"});
    std::stable_sort(faults.begin(), faults.end(),
                     [](const Fault& a, const Fault& b) { return a.line < b.line; });
    report_faults(err, file, faults);
    if (!faults.empty()) return false;

    log::clear();
    std::unique_ptr<cli::TempStore> own;
    if (!options.shared_store) {
        own = std::make_unique<cli::TempStore>("pawtown-scenario");
        if (!own->ready()) {
            report(err, file, 0, "cannot make a temporary settings store");
            return false;
        }
    }
    engine::SettingsStore& store = own ? own->store() : *options.shared_store;
    try {
        return run_in_engine(script, options, store, err);
    } catch (const std::exception& e) {  // from setting the engine up or taking it down
        report(err, file, 0, std::string("unexpected error: ") + e.what());
        return false;
    }
}

int run_scenario_files(const std::vector<std::string>& files, const RunOptions& options,
                       std::ostream& out, std::ostream& err) {
    int passed = 0, failed = 0;
    for (const std::string& file : files) {
        if (engine::stop_signal()) break;  // the files after a stop are not run
        ++(run_scenario_file(file, options, err) ? passed : failed);
    }
    err.flush();
    out << passed << " passed, " << failed << " failed";
    if (const std::size_t left = files.size() - static_cast<std::size_t>(passed + failed))
        out << ", " << left << " not run";
    out << '\n';
    return failed;
}

}  // namespace pt::scenario
