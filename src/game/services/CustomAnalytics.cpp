/*
 * Turns progress events into text lines and hands them to a replaceable sink function. The logging
 * methods build and write their strings inside guarded(), which fetches the sink, runs the event's
 * lambda at once and stops exceptions there. The level events share levelLine() for their common
 * format, and two of the overloads add a second line.
 */
#include "game/services/CustomAnalytics.h"

#include <exception>
#include <string>

#include "platform/log.h"

namespace {

// A function-local static is set on first use, so even events logged during static initialisation
// find a sink; returning a reference lets setSink() assign to it.
CustomAnalytics::Sink& sink() {
    static CustomAnalytics::Sink s = &pt::log::info;
    return s;
}

std::string underscored(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c == ' ') c = '_';
    }
    return out;
}

// Runs one event's writes. The first failure drops the rest of the event and is reported
// instead. The report goes straight to the error log rather than back through the sink that
// just failed, and a failure of the report itself is swallowed: analytics must never take
// the game down.
template <typename Body>
void guarded(Body&& body) {
    try {
        // The sink is read once here, so both lines of a two-line event go to the same function.
        body(sink());
    } catch (const std::exception& e) {
        // Building the report string can itself throw, so it sits inside the inner try.
        try {
            pt::log::error(std::string("Analytics: Error in Analytics: ") + e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            pt::log::error("Analytics: Error in Analytics: unknown error");
        } catch (...) {
        }
    }
}

// level must already be underscored: "Boss Fight" with number "7" arrives as "Boss_Fight" and
// gives "Analytics: level_started_Boss_Fight_7".
std::string levelLine(std::string_view what, const std::string& level, std::string_view levelNo) {
    return "Analytics: level_" + std::string(what) + "_" + level + "_" + std::string(levelNo);
}

}  // namespace

void CustomAnalytics::setSink(Sink s) {
    sink() = s ? s : &pt::log::info;
}

void CustomAnalytics::logLevelStarted(std::string_view level, std::string_view levelNo) {
    // Capturing by reference works because guarded() runs the lambda before it returns;
    // underscored() is called inside so that a failed allocation is caught too.
    guarded([&](Sink write) {
        const std::string name = underscored(level);
        write(levelLine("started", name, levelNo));
        write("Analytics: logLevelStarted:" + name + ":" + std::string(levelNo));
    });
}

void CustomAnalytics::logLevelStarted(std::string_view /*world*/, std::string_view level,
                                      std::string_view levelNo) {
    guarded([&](Sink write) { write(levelLine("started", underscored(level), levelNo)); });
}

void CustomAnalytics::logLevelFailed(std::string_view level, std::string_view levelNo) {
    guarded([&](Sink write) { write(levelLine("failed", underscored(level), levelNo)); });
}

void CustomAnalytics::logLevelFailed(std::string_view world, std::string_view level,
                                     std::string_view levelNo) {
    guarded([&](Sink write) {
        const std::string name = underscored(level);
        write(levelLine("failed", name, levelNo));
        write("Analytics: logLevelFailed:" + std::string(world) + ":" + name + ":" +
              std::string(levelNo));
    });
}

void CustomAnalytics::logLevelCompleted(std::string_view level, std::string_view levelNo) {
    guarded([&](Sink write) { write(levelLine("completed", underscored(level), levelNo)); });
}

void CustomAnalytics::logLevelCompleted(std::string_view /*world*/, std::string_view level,
                                        std::string_view levelNo) {
    guarded([&](Sink write) { write(levelLine("completed", underscored(level), levelNo)); });
}

void CustomAnalytics::logDesignEvent(std::string_view eventName) {
    // Design events carry no "level_" prefix: "Door Opened" becomes "Analytics: Door_Opened".
    guarded([&](Sink write) { write("Analytics: " + underscored(eventName)); });
}

void CustomAnalytics::spent_virtual_currency(std::string_view, int) {}
void CustomAnalytics::earn_virtual_currency(std::string_view, int) {}
void CustomAnalytics::upgrade_item(std::string_view, std::string_view) {}
