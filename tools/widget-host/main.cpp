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
#include "widgetkit/Wire.hpp"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cmath>
#include <ctime>
#include <iostream>
#include <map>

namespace {

using namespace widgethost;

std::string isoDate(double sinceReference) {
    if (!std::isfinite(sinceReference)) return "?";
    const double since1970 = foundation::Date{sinceReference}.timeIntervalSince1970();
    const auto seconds = static_cast<std::time_t>(std::floor(since1970));
    std::tm utc{};
    if (gmtime_r(&seconds, &utc) == nullptr) return "?";
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

int widgetCommand(Host& host, const std::string& type, const WidgetOptions& options) {
    const toolkit::EnvironmentValues environment = options.environment();
    const nlohmann::json request{{"request", type}, {"kind", options.kind},
                                 {"environment", widgetkit::wire::encodeEnvironment(environment)}};
    int exitCode = 0;
    auto reply = host.ask(request, environment.locale, exitCode);
    if (!reply) {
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
        return exitCode;
    }
    auto& entries = (*reply)["entries"];
    if (!entries.is_array()) {
        std::cerr << "nesk-widget-host: the reply carries no entries\n";
        return exitLimitOrCrash;
    }
    if (options.json) {
        // The reply's parts are moved, not copied: a timeline's entries hold whole view archives.
        nlohmann::json out = nlohmann::json::object();
        out["kind"] = options.kind;
        out["request"] = type;
        out["entries"] = std::move(entries);
        if (const auto policy = reply->find("policy"); policy != reply->end()) out["policy"] = std::move(*policy);
        std::cout << out.dump(2) << "\n";
        return 0;
    }
    std::cout << options.kind << " " << type << " (" << widgetkit::wire::name(environment.widgetFamily) << ", "
              << widgetkit::wire::name(environment.colorScheme) << ", "
              << widgetkit::wire::name(environment.widgetRenderingMode) << ", " << environment.locale
              << (environment.isPreview ? ", preview" : "") << ")\n";
    std::size_t index = 1;
    for (const auto& entry : entries) {
        const double date = entry.value("date", std::nan(""));
        std::cout << "entry " << index++ << ": date " << std::fixed << date << " (" << isoDate(date) << ")\n";
        std::cout.unsetf(std::ios::floatfield);
        std::cout << entry.value("content", nlohmann::json::object()).dump(2) << "\n";
    }
    if (reply->contains("policy")) {
        const auto policy = widgetkit::wire::decodePolicy((*reply)["policy"]);
        if (!policy) std::cout << "reload policy: unreadable\n";
        else if (policy->kind == widgetkit::TimelineReloadPolicy::Kind::never) std::cout << "reload policy: never\n";
        else if (policy->kind == widgetkit::TimelineReloadPolicy::Kind::atEnd) std::cout << "reload policy: at end\n";
        else std::cout << "reload policy: after " << isoDate(policy->date.timeIntervalSinceReferenceDate) << "\n";
    }
    return 0;
}

int run(int argc, char** argv) {
    CLI::App app{"The stand-in widget host: starts the widget extension and asks it for its catalog, entries "
                 "and timelines, presses its controls and runs its intents."};
    app.require_subcommand(1);
    HostOptions options;
    app.add_option("--extension", options.extension, "the extension executable (default: NeskMacWidgets beside this program)");
    app.add_option("--timeout", options.timeoutMs, "time limit of each request, in milliseconds")
        ->check(tools::finiteNumber() & CLI::Range(1LL, 600000LL));
    app.add_option("--memory-limit", options.memoryLimitMB, "resident-memory limit of the extension, in MB")
        ->check(tools::finiteNumber() & CLI::Range(1.0, 65536.0));
    // Only the subcommand the command line names is built (a cold request pays for one, not fourteen).
    tools::Subcommands commands(argc, argv, {"--extension", "--timeout", "--memory-limit"});

    bool catalogJSON = false;
    std::string catalogLocale;
    commands.add("catalog", "list the extension's widgets and controls, in bundle order", [&](CLI::App& catalog) {
        catalog.add_flag("--json", catalogJSON, "print the reply as JSON");
        catalog.add_option("--locale", catalogLocale, "locale of the names and descriptions")->check(localeTag());
    });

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

    commands.addTo(app);
    if (const auto code = tools::parse(app, argc, argv)) return *code;
    const std::string command = tools::Subcommands::parsed(app);
    if (command == "serve") return serve::runLiveCommand(serve::LiveCommand{options, serveOptions});
    if (command == "reload") return serve::reloadCommand(reloadOptions);
    Host host(options);
    int exitCode = 0;

    if (command == "catalog") {
        nlohmann::json request{{"request", "catalog"}};
        if (!catalogLocale.empty()) request["locale"] = catalogLocale;
        const auto reply = host.ask(request, catalogLocale, exitCode);
        if (!reply) return exitCode;
        if (catalogJSON) {
            std::cout << nlohmann::json{{"resources", (*reply)["resources"]}, {"members", (*reply)["members"]}}.dump(2) << "\n";
            return 0;
        }
        std::cout << "resources: " << reply->value("resources", std::string()) << "\n";
        for (const auto& member : reply->value("members", nlohmann::json::array())) {
            const std::string type = member.value("type", std::string());
            std::cout << type << " " << member.value("kind", std::string()) << "\n  name: "
                      << member.value("displayName", std::string()) << "\n  description: "
                      << member.value("description", std::string()) << "\n";
            if (type == "widget") {
                std::cout << "  families:";
                for (const auto& family : member.value("families", nlohmann::json::array()))
                    std::cout << " " << (family.is_string() ? family.get<std::string>() : "?");
                std::cout << "\n";
            } else {
                const auto label = member.value("label", nlohmann::json::object());
                std::cout << "  label: " << label.value("title", std::string()) << " [" << label.value("image", std::string())
                          << "]\n  action: " << member.value("action", std::string()) << "\n";
            }
        }
        return 0;
    }
    if (command == "render") return renderCommand(host, renderOptions);
    if (command == "a11y") return accessibilityCommand(host, a11yOptions);
    if (command == "tap") return tapCommand(host, tapOptions, tapX, tapY);
    if (command == "gallery") return galleryCommand(host, galleryOptions);
    if (command == "placeholder") return widgetCommand(host, "placeholder", placeholderOptions);
    if (command == "snapshot") return widgetCommand(host, "snapshot", snapshotOptions);
    if (command == "timeline") return widgetCommand(host, "timeline", timelineOptions);
    if (command == "press") {
        const auto reply = host.ask(nlohmann::json{{"request", "press"}, {"kind", controlKind}}, "", exitCode);
        if (!reply) return exitCode;
        std::cout << "pressed " << controlKind << ": ran " << reply->value("intent", std::string()) << "\n";
        return 0;
    }
    if (command == "run-intent") {
        const auto reply = host.ask(nlohmann::json{{"request", "run-intent"}, {"type", intentType}}, "", exitCode);
        if (!reply) return exitCode;
        std::cout << "ran " << reply->value("intent", std::string()) << "\n";
        return 0;
    }
    if (command == "intents") {
        nlohmann::json request{{"request", "intents"}};
        if (!intentsLocale.empty()) request["locale"] = intentsLocale;
        const auto reply = host.ask(request, intentsLocale, exitCode);
        if (!reply) return exitCode;
        if (intentsJSON) {
            std::cout << (*reply)["intents"].dump(2) << "\n";
            return 0;
        }
        for (const auto& intent : reply->value("intents", nlohmann::json::array())) {
            std::cout << intent.value("type", std::string()) << "\n  title: " << intent.value("title", std::string())
                      << "\n  discoverable: " << (intent.value("isDiscoverable", true) ? "yes" : "no") << "\n  modes:";
            for (const auto& mode : intent.value("supportedModes", nlohmann::json::array()))
                std::cout << " " << (mode.is_string() ? mode.get<std::string>() : "?");
            std::cout << "\n";
        }
        return 0;
    }
    return exitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    // runTool has written and checked standard output by the time it returns.
    return foundation::endProgram(tools::runTool("nesk-widget-host", [&] { return run(argc, argv); }));
}
