#include "CLI11Parsing.hpp"

#include <charconv>
#include <cmath>

namespace tools {

std::optional<int> parse(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? 0 : 1;
    }
    return std::nullopt;
}

CLI::Validator finiteNumber() {
    return CLI::Validator(
        [](const std::string& text) {
            double value = 0;
            const char* end = text.data() + text.size();
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            if (!text.empty() && error == std::errc() && stop == end && std::isfinite(value)) return std::string();
            return "'" + text + "' is not a finite number";
        },
        "NUMBER");
}

}  // namespace tools
