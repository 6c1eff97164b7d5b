// nesk-defaults: reads, writes and deletes values in an application group's store.
#include "foundation/UserDefaults.hpp"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

int fail(const std::string& message) {
    std::cerr << "nesk-defaults: " << message << '\n';
    return 1;
}

std::optional<foundation::PropertyList::Data> readFile(const std::string& name) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (name != "-") {
        file.open(name, std::ios::binary);
        if (!file) return std::nullopt;
        in = &file;
    }
    foundation::PropertyList::Data bytes((std::istreambuf_iterator<char>(*in)), std::istreambuf_iterator<char>());
    if (in->bad()) return std::nullopt;
    return bytes;
}

// The whole text as a number, or nothing when it is not one or does not fit.
template <class Number>
std::optional<Number> parseNumber(const std::string& text) {
    Number number{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return number;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Reads, writes and deletes values in the key-value store of an application group.\n"
                 "Stores live at $XDG_DATA_HOME/app-groups/<suite>/defaults.sqlite (XDG_DATA_HOME defaults to "
                 "~/.local/share)."};
    app.require_subcommand(1);
    std::string suite = NESK_APP_GROUP;
    app.add_option("--suite", suite, "Suite name of the store (an app group identifier)")->capture_default_str();

    std::string key;
    auto* read = app.add_subcommand("read", "Print the value under KEY as an XML property list");
    read->add_option("KEY", key, "Key")->required();

    auto* write = app.add_subcommand("write", "Store a value under KEY, replacing what it held");
    write->add_option("KEY", key, "Key")->required();
    std::string dataFile, text, realText, integerText;
    auto* group = write->add_option_group("value", "The value to store (exactly one)");
    auto* dataOption = group->add_option("--data-file", dataFile, "A byte blob: the contents of file F ('-' for standard input)");
    auto* stringOption = group->add_option("--string", text, "A text");
    auto* realOption = group->add_option("--real", realText, "A floating-point number");
    auto* intOption = group->add_option("--int", integerText, "A signed 64-bit integer");
    group->require_option(1);

    auto* erase = app.add_subcommand("delete", "Remove KEY (removing a missing key succeeds)");
    erase->add_option("KEY", key, "Key")->required();

    app.add_subcommand("path", "Print the path of the store's database (makes nothing)");

    CLI11_PARSE(app, argc, argv);

    if (!foundation::UserDefaults::isValidSuiteName(suite))
        return fail("bad suite name '" + suite + "': use letters, digits, '-', '_' and '.' (reverse-DNS, at most 255)");
    const auto path = foundation::UserDefaults::pathForSuite(suite);
    if (!path) return fail("no data folder: set XDG_DATA_HOME or HOME to an absolute path");

    if (app.got_subcommand("path")) {
        std::cout << path->string() << '\n';
        return 0;
    }

    // The value is read before the store is opened, so that a bad file touches nothing.
    foundation::PropertyList value;
    if (app.got_subcommand(write)) {
        if (*dataOption) {
            auto bytes = readFile(dataFile);
            if (!bytes) return fail("cannot read '" + dataFile + "'");
            value = std::move(*bytes);
        } else if (*stringOption) {
            value = text;
        } else if (*realOption) {
            const auto real = parseNumber<double>(realText);
            if (!real || !std::isfinite(*real)) return fail("--real needs a finite number, not '" + realText + "'");
            value = *real;
        } else if (*intOption) {
            const auto integer = parseNumber<std::int64_t>(integerText);
            if (!integer) return fail("--int needs a whole number between -2^63 and 2^63-1, not '" + integerText + "'");
            value = *integer;
        }
    }

    auto store = foundation::UserDefaults::open(suite);
    if (!store) return fail("cannot open the store at " + path->string() + " (unreadable, damaged or not a store)");

    if (app.got_subcommand(read)) {
        const auto object = store->object(key);
        if (!object) return fail("no value under '" + key + "' in " + suite);
        const std::string xml = foundation::encodeXMLPropertyList(*object);
        if (xml.empty()) return fail("the value under '" + key + "' cannot be shown as XML");
        std::cout << xml;
        return 0;
    }
    if (app.got_subcommand(write)) {
        if (!store->set(key, value)) return fail("cannot write '" + key + "' (is the text valid UTF-8?)");
        return 0;
    }
    if (!store->remove(key)) return fail("cannot delete '" + key + "'");
    return 0;
}
