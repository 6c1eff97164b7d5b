/*
 * Builds the complete stamped line in a local string, then writes and flushes it under a lock
 * shared by all callers, so that lines from several threads do not mix.
 */
#include "EventLog.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace widgethost::serve {

void logEvent(std::string_view message) {
    static std::mutex lock;
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    // The milliseconds are padded to three digits: 7 gets "00" in front and reads .007, 42 gets
    // "0" and reads .042.
    std::string line = "nesk-widget-host: " + std::string(stamp) + "." + (millis < 100 ? (millis < 10 ? "00" : "0") : "") +
                       std::to_string(millis) + " ";
    // One event, one line: a message never breaks the log's lines.
    for (const char c : message) line += (c == '\n' || c == '\r') ? ' ' : c;
    line += '\n';
    const std::lock_guard guard(lock);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace widgethost::serve
