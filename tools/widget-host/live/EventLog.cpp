#include "EventLog.hpp"

#include "LineBudget.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace widgethost::serve {
namespace {

// The length of the UTF-8 sequence at the start of text, or 0 when it is not one.
std::size_t sequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 0;
    if (length == 0 || text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80) return 0;
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0) || (lead == 0xF0 && byte(1) < 0x90) ||
        (lead == 0xF4 && byte(1) >= 0x90))
        return 0;
    return length;
}

// Whether the character encoded at the start of text (length bytes) acts on a terminal or breaks a line:
// C1 controls (U+0080 to U+009F) and U+2028, U+2029.
bool isControl(std::string_view text, std::size_t length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (length == 2) return byte(0) == 0xC2 && byte(1) < 0xA0;
    return length == 3 && byte(0) == 0xE2 && byte(1) == 0x80 && (byte(2) == 0xA8 || byte(2) == 0xA9);
}

void appendEscaped(std::string& out, unsigned char byte) {
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
}

}  // namespace

std::string loggedText(std::string_view message) {
    const bool cut = message.size() > maxLoggedMessage;
    if (cut) message = message.substr(0, maxLoggedMessage);
    std::string out;
    out.reserve(message.size() + 16);
    for (std::size_t i = 0; i < message.size();) {
        const auto byte = static_cast<unsigned char>(message[i]);
        if (byte == '\\') {
            out += "\\\\";
            ++i;
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += static_cast<char>(byte);
            ++i;
        } else if (const std::size_t length = byte >= 0x80 ? sequenceLength(message.substr(i)) : 0;
                   length > 0 && !isControl(message.substr(i), length)) {
            out.append(message.substr(i, length));
            i += length;
        } else {
            // A control character, or a byte of no UTF-8 sequence (a sequence the cut split included).
            const std::size_t count = length > 0 ? length : 1;
            for (std::size_t k = 0; k < count; ++k) appendEscaped(out, static_cast<unsigned char>(message[i + k]));
            i += count;
        }
    }
    if (cut) out += " [cut]";
    return out;
}

namespace {

void write(std::string_view message, bool always) {
    static std::mutex lock;
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    const std::string prefix = "nesk-widget-host: " + std::string(stamp) + "." + (millis < 100 ? (millis < 10 ? "00" : "0") : "") +
                               std::to_string(millis) + " ";
    // One event, one line: a message never breaks the log's lines nor reaches the terminal.
    const std::string line = prefix + loggedText(message) + "\n";
    const std::lock_guard guard(lock);
    static LineBudget budget(burstOfLines, lineEvery);
    const auto admitted = always ? LineBudget::Admission{true, 0} : budget.take(LineBudget::Clock::now());
    if (!admitted.write) return;
    if (admitted.droppedBefore > 0) {
        const std::string dropped = prefix + std::to_string(admitted.droppedBefore) + " lines were not logged: too many came at once\n";
        std::fwrite(dropped.data(), 1, dropped.size(), stderr);
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

void logEvent(std::string_view message) { write(message, false); }

void logNotice(std::string_view message) { write(message, true); }

}  // namespace widgethost::serve
