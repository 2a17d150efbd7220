// Progress events of the game. Every event becomes one or two debug-log lines beginning
// "Analytics: "; nothing leaves the device.
//
// In every operation the name argument (level or eventName) has each space replaced by '_';
// levelNo and world are written unchanged. An error while writing an event never reaches
// the caller: the rest of that event is dropped and an error line takes its place.
#pragma once

#include <string_view>

class CustomAnalytics {
  public:
    CustomAnalytics() = delete;

    static void logLevelStarted(std::string_view level, std::string_view levelNo);
    // world is accepted for symmetry with logLevelFailed but not written.
    static void logLevelStarted(std::string_view world, std::string_view level,
                                std::string_view levelNo);
    static void logLevelFailed(std::string_view level, std::string_view levelNo);
    static void logLevelFailed(std::string_view world, std::string_view level,
                               std::string_view levelNo);
    static void logLevelCompleted(std::string_view level, std::string_view levelNo);
    // world is not written.
    static void logLevelCompleted(std::string_view world, std::string_view level,
                                  std::string_view levelNo);
    static void logDesignEvent(std::string_view eventName);

    // Accepted so callers can report them, but nothing is recorded.
    static void spent_virtual_currency(std::string_view currency, int amount);
    static void earn_virtual_currency(std::string_view currency, int amount);
    static void upgrade_item(std::string_view name, std::string_view details);

    // Where event lines are written; pt::log::info unless replaced. Tests replace it to
    // exercise the error path. nullptr restores pt::log::info.
    using Sink = void (*)(std::string_view line);
    static void setSink(Sink sink);
};
