// nesk-widget-host: the stand-in widget host. Starts the widget extension, speaks the wire to it and
// prints what it answers. Every command starts the extension afresh; nothing is cached.

#include "DrawingCommands.hpp"
#include "Host.hpp"
#include "Subcommands.hpp"
#include "ToolMain.hpp"
#include "WidgetOptions.hpp"
#include "serve/ServeCommand.hpp"

#include "foundation/Date.hpp"
#include "foundation/LocalizedString.hpp"
#include "foundation/QuickExit.hpp"
#include "widgetkit/EnvironmentNames.hpp"
#include "widgetkit/WireCodec.hpp"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cmath>
#include <ctime>
#include <iostream>
#include <map>

namespace {

using namespace widgethost;

// Converts seconds since the reference date to Unix time and prints that in UTC. Infinity and NaN
// give "?" and are turned away first, because casting them to time_t would be undefined.
std::string isoDate(double sinceReference) {
    if (!std::isfinite(sinceReference)) return "?";
    const double since1970 = foundation::Date{sinceReference}.timeIntervalSince1970();
    // The cast alone would round towards zero and move times before 1970 into the wrong second:
    // -0.5 has to become -1, printed as 1969-12-31T23:59:59Z, not 1970-01-01T00:00:00Z.
    const auto seconds = static_cast<std::time_t>(std::floor(since1970));
    std::tm utc{};
    // gmtime_r returns null when the year does not fit in tm, and utc then holds nothing worth
    // printing.
    if (gmtime_r(&seconds, &utc) == nullptr) return "?";
    char text[64];
    // A four-digit year takes 20 characters plus the terminator, so the buffer has room to spare
    // for longer years.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// An entry's date as the extension wrote it: a whole number without a fraction.
nlohmann::json dateJSON(double date) {
    // The bound lies just under 2^53 (about 9.007e15), below which a double holds every whole
    // number exactly, so the cast neither overflows nor changes the value. 5.0 is written as 5,
    // while 5.5 stays a double; a date that is not finite also stays a double, which the JSON
    // library writes as null.
    if (std::isfinite(date) && std::trunc(date) == date && std::fabs(date) < 9.0e15) return static_cast<long long>(date);
    return date;
}

// Shared by placeholder, snapshot and timeline, which differ only in the kind they request and the
// options they registered. One request is made; its reply is then printed either as a single JSON
// document or as text, and the result is the process's exit code.
int widgetCommand(Host& host, widgetkit::wire::EntriesKind type, const WidgetOptions& options) {
    const toolkit::EnvironmentValues environment = options.environment();
    // Timeline is the branch for whatever is left, so a kind added to EntriesKind would be
    // labelled "timeline" here until it gets a case of its own.
    const std::string typeName = type == widgetkit::wire::EntriesKind::placeholder ? "placeholder"
                                 : type == widgetkit::wire::EntriesKind::snapshot  ? "snapshot"
                                                                                   : "timeline";
    int exitCode = 0;
    auto reply = host.ask<widgetkit::wire::EntriesReply>(widgetkit::wire::EntriesRequest{type, options.kind, environment},
                                                         environment.locale, exitCode);
    if (!reply) {
        // Only a limit, a crash or a garbage reply leads to the fallback. With any other code,
        // such as the one for an error reply, this function prints nothing to standard output.
        if (exitCode == exitLimitOrCrash) {
            // What the host shows when the extension gives it nothing: the widget's placeholder look, drawn
            // by the host alone (a blank, redacted tile of the family's size).
            if (options.json) {
                std::cout << nlohmann::json{{"kind", options.kind},
                                            {"family", widgetkit::wire::name(environment.widgetFamily)},
                                            {"fallback", "placeholder"}}.dump(2)
                          << "\n";
            } else {
                std::cout << options.kind << " (" << widgetkit::wire::name(environment.widgetFamily)
                          << "): fallback: the placeholder look (the extension gave no entry)\n";
            }
        }
        // Printing a fallback does not make the command succeed: a caller still sees the code that
        // ask set, and can tell a fallback from a real entry by it.
        return exitCode;
    }
    if (options.json) {
        // The reply's parts are moved, not copied: a timeline's entries hold whole view archives.
        nlohmann::json entries = nlohmann::json::array();
        // The loop variable is a non-const reference so that the moves really empty the reply;
        // through a const one they would silently copy. The entries' content and view must not be
        // read from the reply after this.
        for (auto& entry : reply->entries)
            entries.push_back({{"date", dateJSON(entry.date)}, {"content", std::move(entry.content)}, {"view", std::move(entry.view)}});
        nlohmann::json out = nlohmann::json::object();
        out["kind"] = options.kind;
        out["request"] = typeName;
        out["entries"] = std::move(entries);
        // The key is left out entirely when the reply has no policy, so readers of the JSON have
        // to test for it.
        if (reply->policy) out["policy"] = widgetkit::wire::encodePolicy(*reply->policy);
        std::cout << out.dump(2) << "\n";
        return 0;
    }
    std::cout << options.kind << " " << typeName << " (" << widgetkit::wire::name(environment.widgetFamily) << ", "
              << widgetkit::wire::name(environment.colorScheme) << ", "
              << widgetkit::wire::name(environment.widgetRenderingMode) << ", " << environment.locale
              << (environment.isPreview ? ", preview" : "") << ")\n";
    std::size_t index = 1;
    for (const auto& entry : reply->entries) {
        // Without fixed, the stream's six significant digits would turn a date such as 800000000
        // into 8e+08.
        std::cout << "entry " << index++ << ": date " << std::fixed << entry.date << " (" << isoDate(entry.date) << ")\n";
        // The fixed flag stays on the stream until it is cleared, and would otherwise affect later
        // floating-point output.
        std::cout.unsetf(std::ios::floatfield);
        // Null content is shown as an empty object, so that each entry's heading is followed by a
        // JSON object or whatever value the extension sent.
        std::cout << (entry.content.is_null() ? nlohmann::json::object() : entry.content).dump(2) << "\n";
    }
    if (const auto& policy = reply->policy) {
        if (policy->kind == widgetkit::TimelineReloadPolicy::Kind::never) std::cout << "reload policy: never\n";
        else if (policy->kind == widgetkit::TimelineReloadPolicy::Kind::atEnd) std::cout << "reload policy: at end\n";
        else std::cout << "reload policy: after " << isoDate(policy->date.timeIntervalSinceReferenceDate) << "\n";
    }
    return 0;
}

int run(int argc, char** argv) {
    CLI::App app{"The stand-in widget host: starts the widget extension and asks it for its catalog, entries "
                 "and timelines, presses its controls and runs its intents."};
    // Exactly one subcommand has to be given; none at all is a parse error.
    app.require_subcommand(1);
    HostOptions options;
    app.add_option("--extension", options.extension, "the extension executable (default: NeskMacWidgets beside this program)");
    // Both checks have to pass, and the range includes its ends: from 1 ms up to 600000 ms, which
    // is ten minutes.
    app.add_option("--timeout", options.timeoutMs, "time limit of each request, in milliseconds")
        ->check(tools::finiteNumber() & CLI::Range(1LL, 600000LL));
    app.add_option("--memory-limit", options.memoryLimitMB, "resident-memory limit of the extension, in MB")
        ->check(tools::finiteNumber() & CLI::Range(1.0, 65536.0));
    // Only the subcommand the command line names is built (a cold request pays for one, not fourteen).
    tools::Subcommands commands(argc, argv, {"--extension", "--timeout", "--memory-limit"});

    // These variables live in run's own scope because CLI11 keeps references to them and fills
    // them in during parsing, after the lambda that registered them has returned. Moving one into
    // its lambda would leave a dangling reference. The same holds for the option variables of the
    // commands below.
    bool catalogJSON = false;
    std::string catalogLocale;
    commands.add("catalog", "list the extension's widgets and controls, in bundle order", [&](CLI::App& catalog) {
        catalog.add_flag("--json", catalogJSON, "print the reply as JSON");
        catalog.add_option("--locale", catalogLocale, "locale of the names and descriptions")->check(localeTag());
    });

    // Each command has its own options object, so the flags registered for one cannot touch the
    // settings of another.
    WidgetOptions placeholderOptions, snapshotOptions, timelineOptions;
    commands.add("placeholder", "ask a widget for its placeholder entry", [&](CLI::App& placeholder) {
        addWidgetOptions(&placeholder, placeholderOptions);
        addJSONFlag(&placeholder, placeholderOptions);
    });
    commands.add("snapshot", "ask a widget for the entry to show at once", [&](CLI::App& snapshot) {
        addWidgetOptions(&snapshot, snapshotOptions);
        addPreviewFlag(&snapshot, snapshotOptions);
        addJSONFlag(&snapshot, snapshotOptions);
    });
    commands.add("timeline", "ask a widget for its timeline and reload policy", [&](CLI::App& timeline) {
        addWidgetOptions(&timeline, timelineOptions);
        addJSONFlag(&timeline, timelineOptions);
    });

    std::string controlKind;
    commands.add("press", "press a control: the extension runs its action intent", [&](CLI::App& press) {
        press.add_option("CONTROL_KIND", controlKind, "control kind, e.g. com.brolt.nesk.control.add")->required();
    });

    std::string intentType;
    commands.add("run-intent", "run an app intent by its type name, as Shortcuts does", [&](CLI::App& runIntent) {
        runIntent.add_option("TYPE_NAME", intentType, "e.g. TalkToNeskIntent")->required();
    });

    bool intentsJSON = false;
    std::string intentsLocale;
    commands.add("intents", "list the extension's app intents", [&](CLI::App& intents) {
        intents.add_flag("--json", intentsJSON, "print the reply as JSON");
        intents.add_option("--locale", intentsLocale, "locale of the titles")->check(localeTag());
    });

    // Commands that lay out or draw: they load the drawing library, the others never do.
    DrawOptions renderOptions, a11yOptions, tapOptions;
    commands.add("render", "draw a widget to a PNG or SVG file", [&](CLI::App& render) {
        addDrawOptions(&render, renderOptions);
        render.add_option("-o,--output", renderOptions.output, "FILE.png or FILE.svg")->required();
        render.add_option("--scale", renderOptions.scale, "pixels per point of a PNG")
            ->check(tools::finiteNumber() & CLI::Range(0.25, 8.0));
        render.add_flag("--layout-json", renderOptions.layoutJSON, "also print the laid-out tree with each node's frame");
    });
    commands.add("a11y", "print a widget's accessibility elements in reading order", [&](CLI::App& a11y) {
        addDrawOptions(&a11y, a11yOptions);
        addJSONFlag(&a11y, a11yOptions.widget);
    });
    // The coordinates are not part of DrawOptions, so they are handed to tapCommand as separate
    // arguments.
    double tapX = 0, tapY = 0;
    commands.add("tap", "print the URL a tap at X Y (points from the widget's top-left corner) opens", [&](CLI::App& tap) {
        addDrawOptions(&tap, tapOptions);
        tap.add_option("X", tapX, "points from the widget's left edge")->required()->check(tools::finiteNumber());
        tap.add_option("Y", tapY, "points from the widget's top edge")->required()->check(tools::finiteNumber());
    });
    GalleryOptions galleryOptions;
    commands.add("gallery", "draw every widget in every family, scheme and rendering mode, and a contact sheet",
                 [&](CLI::App& gallery) {
                     gallery.add_option("-o,--output", galleryOptions.folder, "folder for the pictures")->required();
                     gallery.add_option("--locale", galleryOptions.locale, "locale of the texts")->check(localeTag());
                     gallery.add_option("--scale", galleryOptions.scale, "pixels per point")
                         ->check(tools::finiteNumber() & CLI::Range(0.25, 8.0));
                     gallery.add_flag("--redacted", galleryOptions.redacted, "hide privacy-sensitive content");
                 });

    // The live desktop: serve, and reload from outside.
    serve::ServeOptions serveOptions;
    serve::ReloadOptions reloadOptions;
    commands.add("serve", serve::serveDescription, [&](CLI::App& command) { serve::addServeOptions(command, serveOptions); });
    commands.add("reload", serve::reloadDescription, [&](CLI::App& command) { serve::addReloadOptions(command, reloadOptions); });

    // Has to come after the last add and before parsing, since the parser knows only the commands
    // that app has been given.
    commands.addTo(app);
    // A code here ends the run at once, before an extension is started; an empty result means
    // parsing succeeded and a command can be dispatched.
    if (const auto code = tools::parse(app, argc, argv)) return *code;
    const std::string command = tools::Subcommands::parsed(app);
    // The live commands return before a Host is made. serve takes the host options along with its
    // own, while reload is handed only its own.
    if (command == "serve") return serve::runLiveCommand(serve::LiveCommand{options, serveOptions});
    if (command == "reload") return serve::reloadCommand(reloadOptions);
    Host host(options);
    // Filled in by ask when it returns no reply. The branches below return it only in that case
    // and return 0 themselves after printing.
    int exitCode = 0;

    using namespace widgetkit::wire;
    if (command == "catalog") {
        const auto reply = host.ask<CatalogReply>(CatalogRequest{catalogLocale}, catalogLocale, exitCode);
        if (!reply) return exitCode;
        if (catalogJSON) {
            // The reply is encoded as on the wire and parsed back, so the members printed here
            // have the wire's own field names without a second encoder to maintain. Only the
            // members are taken from it; the rest of the encoded reply is dropped.
            nlohmann::json members = nlohmann::json::parse(encodeReply(nullptr, *reply))["members"];
            std::cout << nlohmann::json{{"resources", reply->resources}, {"members", std::move(members)}}.dump(2) << "\n";
            return 0;
        }
        std::cout << "resources: " << reply->resources << "\n";
        for (const auto& member : reply->members) {
            if (const auto* widget = std::get_if<WidgetMember>(&member)) {
                std::cout << "widget " << widget->kind << "\n  name: " << widget->displayName << "\n  description: "
                          << widget->description << "\n  families:";
                for (const auto family : widget->families) std::cout << " " << name(family);
                std::cout << "\n";
            } else {
                // A member that is not a widget is taken to be a control. If the variant gained a
                // third alternative, std::get would throw bad_variant_access here.
                const auto& control = std::get<ControlMember>(member);
                std::cout << "control " << control.kind << "\n  name: " << control.displayName << "\n  description: "
                          << control.description << "\n  label: " << control.label.title << " [" << control.label.image
                          << "]\n  action: " << control.action << "\n";
            }
        }
        return 0;
    }
    if (command == "render") return renderCommand(host, renderOptions);
    if (command == "a11y") return accessibilityCommand(host, a11yOptions);
    if (command == "tap") return tapCommand(host, tapOptions, tapX, tapY);
    if (command == "gallery") return galleryCommand(host, galleryOptions);
    if (command == "placeholder") return widgetCommand(host, EntriesKind::placeholder, placeholderOptions);
    if (command == "snapshot") return widgetCommand(host, EntriesKind::snapshot, snapshotOptions);
    if (command == "timeline") return widgetCommand(host, EntriesKind::timeline, timelineOptions);
    if (command == "press") {
        const auto reply = host.ask<IntentReply>(PressRequest{controlKind}, "", exitCode);
        if (!reply) return exitCode;
        // The command line names the control, but the intent comes from the reply, so the output
        // shows which action the press led to.
        std::cout << "pressed " << controlKind << ": ran " << reply->intent << "\n";
        return 0;
    }
    if (command == "run-intent") {
        const auto reply = host.ask<IntentReply>(RunIntentRequest{intentType}, "", exitCode);
        if (!reply) return exitCode;
        std::cout << "ran " << reply->intent << "\n";
        return 0;
    }
    if (command == "intents") {
        const auto reply = host.ask<IntentsReply>(IntentsRequest{intentsLocale}, intentsLocale, exitCode);
        if (!reply) return exitCode;
        if (intentsJSON) {
            // Prints the bare array, unlike the catalog's JSON, which wraps its members in an
            // object together with the resources.
            std::cout << nlohmann::json::parse(encodeReply(nullptr, *reply))["intents"].dump(2) << "\n";
            return 0;
        }
        for (const auto& intent : reply->intents) {
            std::cout << intent.type << "\n  title: " << intent.title << "\n  discoverable: " << (intent.isDiscoverable ? "yes" : "no")
                      << "\n  modes:";
            for (const auto& mode : intent.supportedModes) std::cout << " " << mode;
            std::cout << "\n";
        }
        return 0;
    }
    // Reached only when the parsed name matches none of the branches above.
    return exitFailure;
}

}  // namespace

// run is passed as a callable, so runTool is already in control when the command line is parsed
// and output is printed. The code it gives back goes through endProgram.
int main(int argc, char** argv) {
    // runTool has written and checked standard output by the time it returns.
    return foundation::endProgram(tools::runTool("nesk-widget-host", [&] { return run(argc, argv); }));
}
