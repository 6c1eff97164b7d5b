/*
 * Turns CLI11's parse exceptions into exit codes and builds a validator on decimalNumber.
 */
#include "CLI11Parsing.hpp"

#include "DecimalNumber.hpp"


namespace tools {

std::optional<int> parse(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 throws for --help too; exit prints the text and returns its code, and every
        // nonzero code becomes 1.
        return app.exit(error) == 0 ? 0 : 1;
    }
    return std::nullopt;
}

CLI::Validator finiteNumber() {
    return CLI::Validator(
        [](const std::string& text) {
            if (decimalNumber(text)) return std::string();
            return "'" + text + "' is not a finite number";
        },
        "NUMBER");
}

}  // namespace tools
