// nesk-defaults: reads, writes and deletes values in an application group's store.
#include "ValueInput.hpp"

#include "CLI11Parsing.hpp"
#include "ToolMain.hpp"
#include "foundation/UserDefaults.hpp"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

using foundation::PropertyList;
using foundation::UserDefaults;
using Failure = UserDefaults::Failure;

constexpr std::string_view program = "nesk-defaults";

// Binds the program name; the 1 it returns lets run print a message and end in one return
// statement.
int fail(const std::string& message) { return tools::fail(program, message); }

// What went wrong with the store at path, for a person.
std::string describe(Failure failure, const std::string& path) {
    // The switch has no default, so a compiler that warns about unhandled enumerators points here
    // when Failure gains a member. The texts need not name the key: callers put it in front.
    switch (failure) {
    case Failure::missing:
        return "no store at " + path + " (nothing has been written to this suite)";
    case Failure::symbolicLink:
        return path + " or one of its folders is a symbolic link; a store is never opened through one";
    case Failure::notAFolder:
        return "something other than a folder stands where a folder of " + path + " belongs";
    case Failure::notAStore:
        return path + " is not a store of this platform; it was left untouched";
    case Failure::damaged:
        return "the store at " + path + " is damaged; it was left untouched";
    case Failure::permissionDenied:
        return "permission denied for the store at " + path;
    case Failure::readOnly:
        return "the store at " + path + " is read-only";
    case Failure::busy:
        // Whole-number division drops part of a second: a limit of 2500 ms would be shown as 2 s.
        return "the store at " + path + " is busy: another process held it for more than " +
               std::to_string(UserDefaults::busyTimeoutMilliseconds / 1000) + " s";
    case Failure::needsRecovery:
        return "a write to the store at " + path + " was interrupted; the next write or delete puts it right";
    case Failure::missingLogFiles:
        return "the store at " + path + " has no -wal and -shm files and its folder is read-only; the next write "
               "or delete makes them";
    case Failure::unreadableValue:
        return "the stored value is malformed, or expands past " +
               std::to_string(foundation::maximumPropertyListExpansion) + " units per stored byte";
    case Failure::unwritableValue:
        return "the value has no property-list form (a text must be UTF-8 without NUL characters)";
    case Failure::tooLarge:
        return "the value is larger than the store keeps (" + std::to_string(UserDefaults::maximumValueSize) +
               " bytes in its stored form)";
    case Failure::diskFull:
        return "the disk holding " + path + " is full";
    case Failure::noValue:
        return "no such value";
    case Failure::wrongKind:
        return "the value is of another kind";
    // These leave the switch for the general message below. A bad suite name and a missing data
    // folder are worded by run itself, before it opens a store.
    case Failure::badSuiteName:
    case Failure::noDataFolder:
    case Failure::ioError:
    case Failure::none:
        break;
    }
    return "cannot use the store at " + path + " (input/output error)";
}

// The whole text as a number, or nothing when it is not one or does not fit.
template <class Number>
std::optional<Number> parseNumber(const std::string& text) {
    Number number{};
    const char* end = text.data() + text.size();
    // from_chars ignores the locale and takes no leading space or plus sign. It can stop early
    // without an error, so stop is compared with end: "12x" stops at the x and gives nothing. For
    // std::int64_t, 9223372036854775808 is one past the largest value and comes back as an error.
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return number;
}

// The XDG base directories ignore a relative XDG_DATA_HOME; the store does so silently, the tool says so.
void warnAboutRelativeDataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg == nullptr || xdg[0] == '\0' || xdg[0] == '/') return;
    std::cerr << program << ": warning: XDG_DATA_HOME '" << xdg
              << "' is not an absolute path and is ignored; using $HOME/.local/share\n";
}

// Declares the whole command line, parses it, settles the suite and its path, then runs one branch
// per subcommand. A failure after parsing goes through fail and gives exit code 1; exceptions are
// left to runTool.
int run(int argc, char** argv) {
    CLI::App app{"Reads, writes and deletes values in the key-value store of an application group.\n"
                 "Stores live at $XDG_DATA_HOME/app-groups/<suite>/defaults.sqlite (XDG_DATA_HOME defaults to "
                 "~/.local/share; a relative one is ignored)."};
    // Exactly one subcommand must be given, which is why the code past the path, read and write
    // branches can take delete for granted.
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string(program) + " " PRODUCT_VERSION);
    std::string suite = NESK_APP_GROUP;
    app.add_option("--suite", suite, "Suite name of the store (an app group identifier)")->capture_default_str();

    // Shared by read, write and delete, of which one runs. The options bind to it by reference, so
    // it has to outlive the parsing.
    std::string key;
    auto* read = app.add_subcommand("read", "Print the value under KEY as an XML property list (reads only; makes nothing)");
    read->add_option("KEY", key, "Key")->required();

    auto* write = app.add_subcommand(
        "write", "Store a value under KEY, replacing what it held; on any error the stored value stays as it was.\n"
                 "A value may take at most " + std::to_string(UserDefaults::maximumValueSize) + " bytes in its stored form.");
    write->add_option("KEY", key, "Key")->required();
    // The numbers are kept as text so that parseNumber, not CLI11's own conversion, decides what
    // counts as a number and run words the refusal.
    std::string dataFile, text, realText, integerText;
    auto* group = write->add_option_group("value", "The value to store (exactly one)");
    auto* dataOption = group->add_option("--data-file", dataFile,
                                         "A byte blob: all of file F ('-' for standard input), read whole before anything is stored; "
                                         "an empty file is an empty blob, a closed standard input an error");
    auto* stringOption = group->add_option("--string", text, "A text (UTF-8)");
    auto* realOption = group->add_option("--real", realText, "A finite floating-point number");
    auto* intOption = group->add_option("--int", integerText, "A signed 64-bit integer");
    // Exactly one option of the group is accepted, so one of the four branches that fill value is
    // taken and the untouched default is not stored.
    group->require_option(1);

    auto* erase = app.add_subcommand("delete", "Remove KEY (removing a missing key succeeds)");
    erase->add_option("KEY", key, "Key")->required();

    app.add_subcommand("path", "Print the path of the store's database (makes nothing)");

    if (const auto code = tools::parse(app, argc, argv)) return *code;

    warnAboutRelativeDataHome();
    // Checked before the path is asked for, so that a missing path below can be put down to the
    // environment rather than to the name.
    if (!UserDefaults::isValidSuiteName(suite))
        return fail("bad suite name '" + suite + "': use letters, digits, '-', '_' and '.' (reverse-DNS, at most 255)");
    const auto path = UserDefaults::pathForSuite(suite);
    if (!path) return fail("no data folder: set XDG_DATA_HOME or HOME to an absolute path");
    const std::string shownPath = path->string();

    if (app.got_subcommand("path")) {
        std::cout << shownPath << '\n';
        return 0;
    }

    if (app.got_subcommand(read)) {
        const auto store = UserDefaults::openForReading(suite);
        if (!store) {
            // A store that was never made and a key absent from an existing one both begin with
            // "no value under"; other failures say "cannot read".
            if (store.failure() == Failure::missing)
                return fail("no value under '" + key + "': " + describe(store.failure(), shownPath));
            return fail("cannot read '" + key + "': " + describe(store.failure(), shownPath));
        }
        const auto object = store->object(key);
        if (!object) {
            if (object.failure() == Failure::noValue) return fail("no value under '" + key + "' in " + suite);
            return fail("cannot read '" + key + "': " + describe(object.failure(), shownPath));
        }
        // A value that reads within its bounds is printed within a fixed multiple of its stored size.
        const std::string xml = foundation::encodeXMLPropertyList(*object);
        // Empty text is how the encoder's refusal shows here; without this test the command would
        // print nothing and still exit 0.
        if (xml.empty())
            return fail("the value under '" + key +
                        "' cannot be shown as XML: it holds a text with a character XML 1.0 cannot carry (a control "
                        "character other than tab or a line break, U+FFFE or U+FFFF), or a date out of range");
        std::cout << xml;
        return 0;
    }

    if (app.got_subcommand(write)) {
        // The value is read whole before the store is opened, so that a bad input touches nothing.
        PropertyList value;
        // An option converts to true when it was given, whatever its text, so --string with an
        // empty argument still stores an empty text.
        if (*dataOption) {
            auto input = defaults::readValueInput(dataFile, UserDefaults::maximumValueSize);
            if (!input.bytes) return fail("nothing was stored: " + input.problem);
            value = std::move(*input.bytes);
        } else if (*stringOption) {
            value = text;
        } else if (*realOption) {
            const auto real = parseNumber<double>(realText);
            // from_chars accepts "inf" and "nan" for a double, so a parsed number still has to
            // pass isfinite; 1e999 already fails inside parseNumber, being out of range.
            if (!real || !std::isfinite(*real)) return fail("--real needs a finite number, not '" + realText + "'");
            value = *real;
        } else if (*intOption) {
            const auto integer = parseNumber<std::int64_t>(integerText);
            if (!integer) return fail("--int needs a whole number between -2^63 and 2^63-1, not '" + integerText + "'");
            value = *integer;
        }
        auto store = UserDefaults::open(suite);
        if (!store) return fail("cannot write '" + key + "': " + describe(store.failure(), shownPath));
        if (const auto written = store->set(key, value); !written)
            return fail("cannot write '" + key + "': " + describe(written.failure(), shownPath));
        return 0;
    }

    // Deleting from a store that was never made has nothing to do, and makes nothing.
    if (const auto existing = UserDefaults::openForReading(suite); !existing && existing.failure() == Failure::missing)
        return 0;
    // Only a missing store ends the run early. One that openForReading refuses for another reason,
    // such as needsRecovery, still goes to open, since a write or delete is what puts an
    // interrupted write right.
    auto store = UserDefaults::open(suite);
    if (!store) return fail("cannot delete '" + key + "': " + describe(store.failure(), shownPath));
    if (const auto removed = store->remove(key); !removed)
        return fail("cannot delete '" + key + "': " + describe(removed.failure(), shownPath));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // run can return 0 without testing its output, because runTool flushes standard output
    // afterwards and turns that 0 into 1 when the flush fails.
    return tools::runTool(program, [&] { return run(argc, argv); });
}
