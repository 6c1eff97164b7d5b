// nesk-widget-host: the stand-in widget host. Starts the widget extension, speaks the wire to it and
// prints what it answers. Every command starts the extension afresh; nothing is cached.

#include "DrawingCommands.hpp"
#include "Host.hpp"
#include "JSONOutput.hpp"
#include "ToolMain.hpp"
#include "WidgetOptions.hpp"
#include "WidgetsCommands.hpp"
#include "ServeCommand.hpp"

#include "CommandLine.hpp"
#include "foundation/Date.hpp"
#include "foundation/QuickExit.hpp"
#include "toolkit/view/EnvironmentNames.hpp"
#include "widgetkit/WireCodec.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>

namespace {

using namespace widgethost;
using namespace widgetkit::wire;
using toolkit::wire::name;

// Turns an entry's date into UTC text such as 1970-01-01T00:00:00Z, or "?" when it has no calendar
// form. It is for reading only: fractions are lost, so callers that need the exact value print the
// number as well.
std::string isoDate(double sinceReference) {
    const double since1970 = foundation::Date{sinceReference}.timeIntervalSince1970();
    // Whole seconds, rounded down; far beyond any calendar otherwise (NaN included). Rounded here rather
    // than with floor(), which alone would make every start of the host load the maths library.
    if (!(std::fabs(since1970) < 1e15)) return "?";
    // The cast cuts towards zero, which rounds dates before 1970 up, so those are stepped back by
    // one. For -0.5 the cast gives 0, which is greater than -0.5, so seconds becomes -1 and the
    // text reads 1969-12-31T23:59:59Z. For 1.5 the cast gives 1 and nothing is taken off.
    auto seconds = static_cast<std::time_t>(since1970);
    if (static_cast<double>(seconds) > since1970) --seconds;
    std::tm utc{};
    if (gmtime_r(&seconds, &utc) == nullptr) return "?";
    // The limit of 1e15 seconds is about 31.7 million years, so the year has at most eight digits
    // and the text fits with room to spare. A wider limit would need this size looked at again.
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// An entry's date as the extension wrote it: a whole number without a fraction.
nlohmann::json dateJSON(double date) {
    // Finiteness is tested first, so NaN and the infinities never reach the cast. The limit lies
    // just under 2^53 (about 9.007e15), up to which a double holds whole numbers exactly: 5.0
    // becomes 5, while 5.25 stays as it is.
    if (std::isfinite(date) && std::trunc(date) == date && std::fabs(date) < 9.0e15) return static_cast<long long>(date);
    return date;
}

// Serves placeholder, snapshot and timeline alike: the three differ in the request's type, and the
// reply has the same form, a list of entries with an optional policy. The environment is worked
// out once, so the heading that is printed describes exactly what the extension was asked.
int widgetCommand(Host& host, EntriesKind type, const WidgetOptions& options) {
    const toolkit::EnvironmentValues environment = options.environment();
    const std::string family(name(environment.widgetFamily));
    int exitCode = 0;
    auto reply = host.ask<EntriesReply>(EntriesRequest{type, options.kind, environment}, environment.locale, exitCode);
    if (!reply) {
        // Only a limit that was passed or a crash leads to the fallback; after other failures just
        // the exit code is returned.
        if (exitCode == exitLimitOrCrash) {
            // What the host shows when the extension gives it nothing: the widget's placeholder look, drawn
            // by the host alone (a blank, redacted tile of the family's size).
            if (options.json)
                tools::printJSON(nlohmann::json{{"kind", options.kind}, {"family", family}, {"fallback", "placeholder"}});
            else
                tools::print(options.kind + " (" + family + "): fallback: the placeholder look (the extension gave no entry)\n");
        }
        // The failure's code is returned even after the fallback was printed, so a script can tell
        // a fallback from a real entry.
        return exitCode;
    }
    if (options.json) {
        // The reply's parts are moved, not copied: a timeline's entries hold whole view archives.
        nlohmann::json entries = nlohmann::json::array();
        // Moving out needs both `reply` and `entry` to be non-const; made const, the same line
        // would still compile and quietly copy. The entries are empty shells afterwards, which is
        // why this branch returns without reading them again.
        for (auto& entry : reply->entries)
            entries.push_back({{"date", dateJSON(entry.date)}, {"content", std::move(entry.content)}, {"view", std::move(entry.view)}});
        nlohmann::json out = nlohmann::json::object();
        out["kind"] = options.kind;
        out["request"] = name(type);
        out["entries"] = std::move(entries);
        // The key is left out when the reply has no policy, rather than written as null.
        if (reply->policy) out["policy"] = encodePolicy(*reply->policy);
        tools::printJSON(out);
        return 0;
    }
    // The heading names the kind, the request and the environment in brackets, with ", preview"
    // added only when it is set.
    std::string text = options.kind + " " + std::string(name(type)) + " (" + family + ", " + std::string(name(environment.colorScheme)) +
                       ", " + std::string(name(environment.widgetRenderingMode)) + ", " + environment.locale +
                       (environment.isPreview ? ", preview" : "") + ")\n";
    std::size_t index = 1;
    for (const auto& entry : reply->entries) {
        // The date is printed as a number beside its calendar form, because isoDate drops the
        // fraction: 12.5 prints as 12.500000. A huge double can need over 300 characters with %f;
        // snprintf then cuts the text to the buffer.
        char date[64];
        std::snprintf(date, sizeof date, "%f", entry.date);
        text += "entry " + std::to_string(index++) + ": date " + date + " (" + isoDate(entry.date) + ")\n";
        // Null content is shown as an empty object, so each entry's heading is followed by JSON.
        text += tools::indentedJSON(entry.content.is_null() ? nlohmann::json::object() : entry.content);
    }
    // The policy's date is read in the last case alone, for the kind that is neither never nor
    // atEnd. A new kind would also fall into that case.
    if (const auto& policy = reply->policy) {
        if (policy->kind == widgetkit::TimelineReloadPolicy::Kind::never) text += "reload policy: never\n";
        else if (policy->kind == widgetkit::TimelineReloadPolicy::Kind::atEnd) text += "reload policy: at end\n";
        else text += "reload policy: after " + isoDate(policy->date.timeIntervalSinceReferenceDate) + "\n";
    }
    tools::print(text);
    return 0;
}

int catalogCommand(Host& host, const std::string& locale, bool json) {
    int exitCode = 0;
    const auto reply = host.ask<CatalogReply>(CatalogRequest{locale}, locale, exitCode);
    if (!reply) return exitCode;
    // The reply is encoded again and the text parsed back, so the members have the wire's own
    // fields without a second list of them here. A field added to the codec shows up in this
    // output by itself, unlike in the text form below.
    if (json) {
        // The members as the wire carries them.
        nlohmann::json members = nlohmann::json::parse(encodeReply(nullptr, *reply))["members"];
        tools::printJSON(nlohmann::json{{"resources", reply->resources}, {"members", std::move(members)}});
        return 0;
    }
    std::string text = "resources: " + reply->resources + "\n";
    for (const auto& member : reply->members) {
        // Members are printed in the order of the reply. One that is not a widget is taken to be a
        // control: should the variant gain a third type, std::get below would throw
        // std::bad_variant_access.
        if (const auto* widget = std::get_if<WidgetMember>(&member)) {
            text += "widget " + widget->kind + "\n  name: " + widget->displayName + "\n  description: " + widget->description +
                    "\n  families:";
            for (const auto family : widget->families) text += " " + std::string(name(family));
            text += "\n";
        } else {
            const auto& control = std::get<ControlMember>(member);
            text += "control " + control.kind + "\n  name: " + control.displayName + "\n  description: " + control.description +
                    "\n  label: " + control.label.title + " [" + control.label.image + "]\n  action: " + control.action + "\n";
        }
    }
    tools::print(text);
    return 0;
}

int intentsCommand(Host& host, const std::string& locale, bool json) {
    int exitCode = 0;
    const auto reply = host.ask<IntentsReply>(IntentsRequest{locale}, locale, exitCode);
    if (!reply) return exitCode;
    // As in catalogCommand, the JSON comes from the codec, but here the bare array is printed,
    // without an object around it.
    if (json) {
        // The intents as the wire carries them.
        tools::printJSON(nlohmann::json::parse(encodeReply(nullptr, *reply))["intents"]);
        return 0;
    }
    std::string text;
    for (const auto& intent : reply->intents) {
        text += intent.type + "\n  title: " + intent.title + "\n  discoverable: " + (intent.isDiscoverable ? "yes" : "no") + "\n  modes:";
        for (const auto& mode : intent.supportedModes) text += " " + mode;
        text += "\n";
    }
    tools::print(text);
    return 0;
}

// Runs an intent (a press runs its control's): prints "PREFIX" and the intent that ran.
int intentCommand(Host& host, const Request& request, const std::string& prefix) {
    // The request is built by the caller, so press and run-intent share this path. No locale
    // belongs to either request, hence the empty one given to ask. The line is printed only after
    // the extension has answered, with the intent's name taken from the reply and not from what
    // was typed.
    int exitCode = 0;
    const auto reply = host.ask<IntentReply>(request, "", exitCode);
    if (!reply) return exitCode;
    tools::print(prefix + reply->intent + "\n");
    return 0;
}

// Works in a fixed order: declare the variables, register the commands that refer to them, parse,
// make the host, run the chosen command. The callbacks capture these locals by reference, so
// parsed.run() has to be called before this function returns.
int run(int argc, char** argv) {
    HostOptions options;
    tools::CommandLine line(program,
                            "The stand-in widget host: starts the widget extension and asks it for its catalog, entries "
                            "and timelines, presses its controls and runs its intents.");
    line.options().option("--extension", options.extension, "the extension executable (default: ../libexec/nesk/NeskMacWidgets from this program)");
    // The range runs from one millisecond to ten minutes; a value of 0 is refused at parsing.
    line.options().option("--timeout", options.timeoutMs, "time limit of each request, in milliseconds").range(1, 600000);
    line.options().option("--memory-limit", options.memoryLimitMB, "resident-memory limit of the extension, in MB").range(1, 65536);
    // The host the named command talks through, made once the line is parsed.
    std::optional<Host> host;

    bool catalogJSON = false;
    std::string catalogLocale;
    line.command("catalog", "list the extension's widgets and controls, in bundle order", [&](tools::Command& catalog) {
        catalog.flag("--json", catalogJSON, "print the reply as JSON");
        addLocaleOption(catalog, catalogLocale, "locale of the names and descriptions");
        catalog.runs([&] { return catalogCommand(*host, catalogLocale, catalogJSON); });
    });

    // One set of options for the three commands below, since only one of them runs. Each registers
    // just the flags it accepts, and the rest keep their defaults.
    WidgetOptions widget;
    line.command("placeholder", "ask a widget for its placeholder entry", [&](tools::Command& placeholder) {
        addWidgetOptions(placeholder, widget);
        addJSONFlag(placeholder, widget);
        placeholder.runs([&] { return widgetCommand(*host, EntriesKind::placeholder, widget); });
    });
    line.command("snapshot", "ask a widget for the entry to show at once", [&](tools::Command& snapshot) {
        addWidgetOptions(snapshot, widget);
        // Of the three commands only snapshot offers the preview flag.
        addPreviewFlag(snapshot, widget);
        addJSONFlag(snapshot, widget);
        snapshot.runs([&] { return widgetCommand(*host, EntriesKind::snapshot, widget); });
    });
    line.command("timeline", "ask a widget for its timeline and reload policy", [&](tools::Command& timeline) {
        addWidgetOptions(timeline, widget);
        addJSONFlag(timeline, widget);
        timeline.runs([&] { return widgetCommand(*host, EntriesKind::timeline, widget); });
    });

    std::string kindOrType;
    line.command("press", "press a control: the extension runs its action intent", [&](tools::Command& press) {
        press.positional("CONTROL_KIND", kindOrType, "control kind, e.g. com.brolt.nesk.control.add").required();
        // The request is built inside the callback because kindOrType is filled by parsing; built
        // at registration it would hold an empty string. The same goes for the prefix.
        press.runs([&] { return intentCommand(*host, PressRequest{kindOrType}, "pressed " + kindOrType + ": ran "); });
    });
    line.command("run-intent", "run an app intent by its type name, as Shortcuts does", [&](tools::Command& runIntent) {
        runIntent.positional("TYPE_NAME", kindOrType, "e.g. TalkToNeskIntent").required();
        runIntent.runs([&] { return intentCommand(*host, RunIntentRequest{kindOrType}, "ran "); });
    });

    bool intentsJSON = false;
    std::string intentsLocale;
    line.command("intents", "list the extension's app intents", [&](tools::Command& intents) {
        intents.flag("--json", intentsJSON, "print the reply as JSON");
        addLocaleOption(intents, intentsLocale, "locale of the titles");
        intents.runs([&] { return intentsCommand(*host, intentsLocale, intentsJSON); });
    });

    // Commands that lay out or draw: they load the drawing library, the others never do.
    DrawOptions draw;
    line.command("render", "draw a widget to a PNG or SVG file", [&](tools::Command& render) {
        addDrawOptions(render, draw);
        render.option("-o,--output", draw.output, "FILE.png or FILE.svg").required();
        render.option("--scale", draw.scale, "pixels per point of a PNG").range(0.25, 8.0);
        addAccentOption(render, draw);
        render.flag("--layout-json", draw.layoutJSON, "also print the laid-out tree with each node's frame");
        render.runs([&] { return renderCommand(*host, draw); });
    });
    line.command("a11y", "print a widget's accessibility elements in reading order", [&](tools::Command& a11y) {
        addDrawOptions(a11y, draw);
        // DrawOptions holds a WidgetOptions, so the flag shared with the entry commands is bound
        // to that inner part.
        addJSONFlag(a11y, draw.widget);
        a11y.runs([&] { return accessibilityCommand(*host, draw); });
    });
    double tapX = 0, tapY = 0;
    line.command("tap", "print the URL a tap at X Y (points from the widget's top-left corner) opens", [&](tools::Command& tap) {
        addDrawOptions(tap, draw);
        // X and Y have no range here: a point outside the widget is passed to tapCommand as given.
        tap.positional("X", tapX, "points from the widget's left edge").required();
        tap.positional("Y", tapY, "points from the widget's top edge").required();
        tap.runs([&] { return tapCommand(*host, draw, tapX, tapY); });
    });
    GalleryOptions gallery;
    line.command("gallery", "draw every widget in every family, scheme and rendering mode, and a contact sheet",
                 [&](tools::Command& command) {
                     command.option("-o,--output", gallery.folder, "folder for the pictures").required();
                     addLocaleOption(command, gallery.locale, "locale of the texts");
                     command.option("--scale", gallery.scale, "pixels per point").range(0.25, 8.0);
                     command.flag("--redacted", gallery.redacted, "hide privacy-sensitive content");
                     command.runs([&] { return galleryCommand(*host, gallery); });
                 });

    // The live desktop: serve, and reload from outside.
    serve::ServeOptions serveOptions;
    serve::ReloadOptions reloadOptions;
    line.command("serve", serve::serveDescription, [&](tools::Command& command) {
        serve::addServeOptions(command, serveOptions);
        // serve gets the host options rather than *host. They are put together when the command
        // runs, after parsing has filled both parts.
        command.runs([&] { return serve::runLiveCommand(serve::LiveCommand{options, serveOptions}); });
    });
    line.command("reload", serve::reloadDescription, [&](tools::Command& command) {
        serve::addReloadOptions(command, reloadOptions);
        command.runs([&] { return serve::reloadCommand(reloadOptions); });
    });

    // The person's desktop, as desktop.json holds it.
    WidgetsOptions widgets;
    // The optional is passed while still empty; the commands keep a reference and see the host
    // once it is made below.
    addWidgetsCommands(line, widgets, host);

    const auto parsed = line.parse(argc, argv);
    // With no command to run, the program ends on the parser's exit code before a Host is made.
    if (!parsed.run) return parsed.exitCode;
    // This has to come after parsing, which fills in the extension path and the limits, and before
    // the run, as most callbacks dereference the optional.
    host.emplace(options);
    return parsed.run();
}

}  // namespace

int main(int argc, char** argv) {
    // runTool has written and checked standard output by the time it returns.
    return foundation::endProgram(tools::runTool(program, [&] { return run(argc, argv); }));
}
