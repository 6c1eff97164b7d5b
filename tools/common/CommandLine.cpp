/*
 * Options are declared through chained calls that keep a closure writing into the caller's
 * variable, and parse() later runs those closures over the arguments from left to right. It takes
 * the program's own options first, then finds the command, lets its build function fill command_,
 * and reads the rest of the line against that. Required options and whole-command validations are
 * looked at last, once the values are in. The first refusal ends parsing with a message on stderr
 * and exit code 1, though targets stored before it keep their new values. Marks such as given_ are
 * not cleared, so one CommandLine serves one parse.
 */
#include "CommandLine.hpp"

#include "DecimalNumber.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tools {
namespace {

// Written by length and not as a format, so a % in an argument echoed by an error message is
// printed as it is.
void write(std::FILE* to, const std::string& text) { std::fwrite(text.data(), 1, text.size(), to); }

// A number from all of text, in the C locale whatever the process's; nothing for anything else.
template <class Number>
std::optional<Number> number(const std::string& text) {
    if constexpr (std::is_floating_point_v<Number>) {
        return decimalNumber(text);
    } else {
        Number value{};
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        // from_chars stops at the first character it cannot use, so "12x" is refused by the
        // comparison with end; a value too large for Number is refused by error.
        if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
        return value;
    }
}

// The closure holds a reference to target and the bare pointer what, so both must live until
// parse() is done. A refused text leaves target as it was.
template <class Number>
ValueCheck storeNumber(Number& target, const char* what) {
    return [&target, what](const std::string& text) -> std::string {
        const auto value = number<Number>(text);
        if (!value) return "'" + text + "' is not " + what;
        target = *value;
        return {};
    };
}

std::string format(double value) {
    char text[32];
    // %g keeps six significant digits: 600000 prints as "600000", but 1000000 as "1e+06".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::vector<std::string> split(const std::string& names) {
    std::vector<std::string> parts;
    // The <= yields one part even for an empty string, so names_.front() can be relied on.
    // "-o,--output" has 11 characters: the comma at 2 gives "-o", then the end at 11 gives
    // "--output" and begin becomes 12, which ends the loop.
    for (std::size_t begin = 0; begin <= names.size();) {
        const std::size_t comma = std::min(names.find(',', begin), names.size());
        parts.push_back(names.substr(begin, comma - begin));
        begin = comma + 1;
    }
    return parts;
}

std::string joined(const std::vector<std::string>& names, const char* separator) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : separator) + name;
    return text;
}

// A row of a help table: the left column padded to 30, or on a line of its own when longer.
std::string row(const std::string& left, const std::string& right) {
    constexpr std::size_t width = 30;
    std::string line = "  " + left;
    // Keeps at least one space between the columns: with its two leading spaces, a left text of 27
    // characters still fits on the line, one of 28 pushes the help to the next.
    if (line.size() + 1 > width) line += "\n" + std::string(width, ' ');
    else line += std::string(width - line.size(), ' ');
    return line + right + "\n";
}

// Tells "-5" and "-.5" from options so that negative numbers can be positionals; an option whose
// name starts this way would not be recognised.
bool looksLikeNumber(std::string_view text) {
    return text.size() > 1 && text[0] == '-' && ((text[1] >= '0' && text[1] <= '9') || text[1] == '.');
}

}  // namespace

Option& Option::required() {
    required_ = true;
    return *this;
}

Option& Option::range(double low, double high) {
    // Compares as double whatever the target's type. For an integer option "2.5" may pass here and
    // is then refused by store_, which runs after the checks.
    checks_.push_back([low, high](const std::string& text) -> std::string {
        const auto value = number<double>(text);
        if (value && *value >= low && *value <= high) return {};
        return text + " is not in the range " + format(low) + " to " + format(high);
    });
    range_ = {low, high};  // written into the help only when it is shown
    return *this;
}

Option& Option::oneOf(std::vector<std::string> names) {
    // Has to come before the closure below, which moves names away.
    typeName_ = "{" + joined(names, ",") + "}";
    checks_.push_back([names = std::move(names)](const std::string& text) -> std::string {
        for (const auto& name : names)
            if (name == text) return {};
        return text + " is not one of " + joined(names, ", ");
    });
    return *this;
}

Option& Option::check(ValueCheck check, std::string typeName) {
    checks_.push_back(std::move(check));
    typeName_ = std::move(typeName);
    return *this;
}

// Each option has its own allocation, so the reference returned here stays valid while options_
// grows.
Option& Command::add(const std::string& names, std::string help, std::string typeName, ValueCheck store) {
    auto option = std::make_unique<Option>();
    option->names_ = split(names);
    option->help_ = std::move(help);
    option->typeName_ = std::move(typeName);
    option->store_ = std::move(store);
    options_.push_back(std::move(option));
    return *options_.back();
}

Option& Command::option(const std::string& names, std::string& target, std::string help) {
    return add(names, std::move(help), "TEXT", [&target](const std::string& text) {
        target = text;
        return std::string();
    });
}

Option& Command::option(const std::string& names, double& target, std::string help) {
    return add(names, std::move(help), "NUMBER", storeNumber(target, "a finite number"));
}

Option& Command::option(const std::string& names, long long& target, std::string help) {
    return add(names, std::move(help), "INT", storeNumber(target, "a whole number"));
}

// The text is parsed straight into an int, so a value beyond its range is refused, not truncated.
Option& Command::option(const std::string& names, int& target, std::string help) {
    return add(names, std::move(help), "INT", storeNumber(target, "a whole number"));
}

Option& Command::flag(const std::string& names, bool& target, std::string help) {
    // A flag has no store_; parsing must look at flag_ first, since calling an empty std::function
    // throws. The target is written only when the flag is given, so its initial value is the
    // default.
    Option& option = add(names, std::move(help), "", {});
    option.flag_ = &target;
    return option;
}

Option& Command::positional(const std::string& name, std::string& target, std::string help) {
    // this-> is needed because the new local variable already hides the member function's name
    // here.
    Option& option = this->option(name, target, std::move(help));
    option.positional_ = true;
    return option;
}

Option& Command::positional(const std::string& name, double& target, std::string help) {
    Option& option = this->option(name, target, std::move(help));
    option.positional_ = true;
    return option;
}

void Command::validate(std::function<std::string(const Command&)> check) { validations_.push_back(std::move(check)); }

// All names of an option share one mark: after "--output x", asking for "-o" is also true.
// Positionals are found too, and an unknown name gives false.
bool Command::given(std::string_view name) const {
    for (const auto& option : options_)
        for (const auto& candidate : option->names_)
            if (candidate == name) return option->given_;
    return false;
}

// Positionals are left out because they are matched by place, not by name. The pointer is null for
// an unknown name and stays owned by options_.
Option* Command::find(std::string_view name) {
    for (const auto& option : options_)
        if (!option->positional_)
            for (const auto& candidate : option->names_)
                if (candidate == name) return option.get();
    return nullptr;
}

std::string Command::usage(const std::string& program) const {
    std::string text = "Usage: " + program + (name_.empty() ? "" : " " + name_) + " [OPTIONS]";
    // A required positional appears as KIND, an optional one as [KIND], in the order of
    // declaration, which is also the order parse() fills them.
    for (const auto& option : options_)
        if (option->positional_) text += " " + (option->required_ ? option->names_.front() : "[" + option->names_.front() + "]");
    return text;
}

std::string Command::help(const std::string& program, const std::string& description) const {
    std::string text = description + "\n" + usage(program) + "\n";
    std::string positionals, options;
    for (const auto& option : options_) {
        std::string left = joined(option->names_, ",");
        if (!option->typeName_.empty()) left += " " + option->typeName_;
        // An integer option "--timeout" with range(1, 600000) reads "--timeout INT:[1 - 600000]".
        if (option->range_) left += ":[" + format(option->range_->first) + " - " + format(option->range_->second) + "]";
        if (option->required_) left += " REQUIRED";
        (option->positional_ ? positionals : options) += row(left, option->help_);
    }
    if (!positionals.empty()) text += "\nPositionals:\n" + positionals;
    text += "\nOptions:\n" + row("-h,--help", "Print this help message and exit") + options;
    return text;
}

CommandLine::CommandLine(std::string program, std::string description)
    : program_(std::move(program)), description_(std::move(description)) {}

void CommandLine::command(std::string name, std::string description, std::function<void(Command&)> build) {
    commands_.push_back({std::move(name), std::move(description), std::move(build)});
}

std::string CommandLine::help() const {
    std::string text = global_.help(program_, description_);
    // The 10 is the length of " [OPTIONS]", which Command::usage() must keep writing exactly so:
    // without a match, replace() throws.
    text.replace(text.find(" [OPTIONS]"), 10, " [OPTIONS] SUBCOMMAND");
    // Must be built from the same two texts as the row in Command::help(), or the place for
    // --version is not found.
    const std::string helpRow = row("-h,--help", "Print this help message and exit");
    text.insert(text.find(helpRow) + helpRow.size(), row("--version", "Print the version and exit"));
    text += "\nSubcommands:\n";
    for (const auto& entry : commands_) text += row(entry.name, entry.description);
    return text;
}

int CommandLine::usageError(const std::string& reason) const {
    write(stderr, program_ + ": " + reason + "\nRun with --help for more information.\n");
    return 1;
}

CommandLine::Parsed CommandLine::parse(int argc, char** argv) {
    // Skips the program's name, so argc must be at least 1. The vector is not changed afterwards,
    // which keeps references to its elements valid.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Takes the option args[i] (its value joined to it or next) into command; the reason it cannot, or empty.
    const auto takeOption = [&](Command& command, std::size_t& i) -> std::string {
        const std::string& arg = args[i];
        // Only the first "=" separates: "--set=a=b" gives the name "--set" and the value "a=b".
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        Option* option = command.find(name);
        if (option == nullptr)
            return "unknown option " + name + (command.name_.empty() ? "" : " for " + command.name_);
        option->given_ = true;
        if (option->flag_ != nullptr) {
            if (equals != std::string::npos) return name + " takes no value";
            *option->flag_ = true;
            return {};
        }
        // A joined value may be empty ("--output="). Otherwise the next argument is taken even if
        // it looks like an option, and ++i advances the caller's index past it.
        std::string value;
        if (equals != std::string::npos) value = arg.substr(equals + 1);
        else if (i + 1 < args.size()) value = args[++i];
        else return name + " needs a value";
        // Checks run before store_, so a value they refuse never reaches the target.
        for (const auto& check : option->checks_)
            if (auto reason = check(value); !reason.empty()) return name + ": " + reason;
        if (auto reason = option->store_(value); !reason.empty()) return name + ": " + reason;
        return {};
    };
    // A lone "-" is not an option and goes to a positional.
    const auto isOption = [](const std::string& arg) { return arg.size() > 1 && arg[0] == '-' && !looksLikeNumber(arg); };

    std::size_t i = 0;
    for (; i < args.size() && isOption(args[i]); ++i) {
        if (args[i] == "-h" || args[i] == "--help") {
            write(stdout, help());
            return {{}, 0};
        }
        if (args[i] == "--version") {
            write(stdout, program_ + " " PRODUCT_VERSION "\n");
            return {{}, 0};
        }
        if (auto reason = takeOption(global_, i); !reason.empty()) return {{}, usageError(reason)};
    }
    // Past this point args[i] exists, which the name matching and the messages below depend on.
    if (i == args.size()) return {{}, usageError("a subcommand is required")};
    // A command's name is one word, or two for one of a group ("widgets list").
    const auto names = [&](const std::string& name) {
        const std::size_t space = name.find(' ');
        if (space == std::string::npos) return name == args[i];
        return i + 1 < args.size() && name.compare(0, space, args[i]) == 0 && name.compare(space + 1, std::string::npos, args[i + 1]) == 0;
    };
    const Entry* entry = nullptr;
    // There is no early exit, so of two commands with the same name the later one wins.
    for (const auto& candidate : commands_)
        if (names(candidate.name)) entry = &candidate;
    if (entry == nullptr) {
        bool group = false;
        // The added space makes this match whole words: "widgets" is the group of "widgets list",
        // "widget" is not.
        for (const auto& candidate : commands_) group = group || candidate.name.rfind(args[i] + " ", 0) == 0;
        if (group) return {{}, usageError(args[i] + " needs one of its subcommands" + (i + 1 < args.size() ? ", not " + args[i + 1] : std::string()))};
        return {{}, usageError(args[i] + " is not a subcommand")};
    }
    i += entry->name.find(' ') == std::string::npos ? 1 : 2;

    command_.name_ = entry->name;
    // entry points into commands_ and is used again below, so build must not register further
    // commands. Variables it binds to options must outlive this call.
    entry->build(command_);
    std::vector<Option*> positionals;
    for (const auto& option : command_.options_)
        if (option->positional_) positionals.push_back(option.get());
    std::size_t nextPositional = 0;
    bool onlyPositionals = false;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Answered before the required options are looked at, so help works on an incomplete line;
        // an error further left is still reported first.
        if (!onlyPositionals && (arg == "-h" || arg == "--help")) {
            write(stdout, command_.help(program_, entry->description));
            return {{}, 0};
        }
        // After "--" everything is positional, so "-- --json" hands "--json" to the next
        // positional.
        if (!onlyPositionals && arg == "--") {
            onlyPositionals = true;
            continue;
        }
        if (!onlyPositionals && isOption(arg)) {
            if (auto reason = takeOption(command_, i); !reason.empty()) return {{}, usageError(reason)};
            continue;
        }
        if (nextPositional == positionals.size()) return {{}, usageError("unexpected argument " + arg + " for " + entry->name)};
        Option& positional = *positionals[nextPositional++];
        positional.given_ = true;
        for (const auto& check : positional.checks_)
            if (auto reason = check(arg); !reason.empty()) return {{}, usageError(positional.names_.front() + ": " + reason)};
        if (auto reason = positional.store_(arg); !reason.empty())
            return {{}, usageError(positional.names_.front() + ": " + reason)};
    }
    // Waits until the whole line is read because options and positionals may come in any order.
    for (const auto& option : command_.options_)
        if (option->required_ && !option->given_) return {{}, usageError(joined(option->names_, ",") + " is required")};
    for (const auto& validation : command_.validations_)
        if (auto reason = validation(command_); !reason.empty()) return {{}, usageError(reason)};
    // If build never called runs(), the action is empty and the caller sees a finished program
    // with exit code 0.
    return {command_.action_, 0};
}

}  // namespace tools
