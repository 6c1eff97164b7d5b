// nesk-widget-host: the stand-in widget host. Starts the widget extension, speaks the wire to it and
// prints what it answers. Every command starts the extension afresh; nothing is cached.

#include "WidgetHostSession.hpp"

#include "foundation/Date.hpp"
#include "foundation/LocalizedString.hpp"
#include "widgetkit/Wire.hpp"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cmath>
#include <ctime>
#include <iostream>
#include <map>

namespace {

using widgethost::RequestFailure;
using widgethost::RequestOutcome;
using widgethost::WidgetHostSession;

constexpr int exitFailure = 1;       // bad use, an error reply, an extension that cannot be started
constexpr int exitLimitOrCrash = 2;  // the extension hit a limit, died or answered garbage

struct Options {
    std::string extension;
    long long timeoutMs = 3000;
    double memoryLimitMB = 30;
};

struct WidgetOptions {
    std::string kind;
    std::string family = "small";
    std::string scheme = "light";
    std::string mode = "full-color";
    std::string locale;
    bool preview = false;
    bool json = false;
};

std::filesystem::path besideThisProgram(const std::string& name) {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return name;
    return self.parent_path() / name;
}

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

class Host {
public:
    explicit Host(const Options& options) : options_(options) {}

    // Starts the extension; prints why on stderr and gives nothing when it cannot.
    std::unique_ptr<WidgetHostSession> start(const std::string& locale) {
        const std::filesystem::path executable =
            options_.extension.empty() ? besideThisProgram("NeskMacWidgets") : std::filesystem::path(options_.extension);
        widgethost::HostLimits limits;
        limits.requestTimeout = std::chrono::milliseconds(options_.timeoutMs);
        limits.memoryLimitBytes = static_cast<std::size_t>(options_.memoryLimitMB * 1024 * 1024);
        std::map<std::string, std::string> environment;
        // The extension's own locale (what its built-in texts are looked up in) follows the request's.
        if (!locale.empty()) environment["LC_ALL"] = locale;
        std::string error;
        auto session = WidgetHostSession::start(executable, limits, environment, error);
        if (!session) std::cerr << "nesk-widget-host: " << error << "\n";
        return session;
    }

    // Sends one request and ends the extension; on failure prints which limit or fault on stderr.
    std::optional<nlohmann::json> ask(const nlohmann::json& request, const std::string& locale, int& exitCode) {
        auto session = start(locale);
        if (!session) {
            exitCode = exitFailure;
            return std::nullopt;
        }
        RequestOutcome outcome = session->request(request);
        if (outcome.failure != RequestFailure::none) {
            std::cerr << "nesk-widget-host: " << widgethost::describe(outcome.failure) << ": " << outcome.detail
                      << "; the extension was stopped\n";
            exitCode = exitLimitOrCrash;
            return std::nullopt;
        }
        session->close();
        if (!outcome.reply.value("ok", false)) {
            std::cerr << "nesk-widget-host: the extension refused the request: "
                      << outcome.reply.value("error", std::string("no reason given")) << "\n";
            exitCode = exitFailure;
            return std::nullopt;
        }
        exitCode = 0;
        return std::move(outcome.reply);
    }

private:
    Options options_;
};

const std::map<std::string, toolkit::WidgetFamily> families{{"small", toolkit::WidgetFamily::systemSmall},
                                                           {"medium", toolkit::WidgetFamily::systemMedium}};
const std::map<std::string, toolkit::ColorScheme> schemes{{"light", toolkit::ColorScheme::light},
                                                         {"dark", toolkit::ColorScheme::dark}};
const std::map<std::string, toolkit::WidgetRenderingMode> modes{{"full-color", toolkit::WidgetRenderingMode::fullColor},
                                                               {"accented", toolkit::WidgetRenderingMode::accented},
                                                               {"vibrant", toolkit::WidgetRenderingMode::vibrant}};

int widgetCommand(Host& host, const std::string& type, const WidgetOptions& options) {
    toolkit::EnvironmentValues environment;
    environment.widgetFamily = families.at(options.family);
    environment.colorScheme = schemes.at(options.scheme);
    environment.widgetRenderingMode = modes.at(options.mode);
    environment.locale = options.locale.empty() ? foundation::LocalizedString::currentLocale() : options.locale;
    environment.isPreview = options.preview;
    const nlohmann::json request{{"request", type}, {"kind", options.kind},
                                 {"environment", widgetkit::wire::encodeEnvironment(environment)}};
    int exitCode = 0;
    const auto reply = host.ask(request, environment.locale, exitCode);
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
    const auto& entries = (*reply)["entries"];
    if (!entries.is_array()) {
        std::cerr << "nesk-widget-host: the reply carries no entries\n";
        return exitLimitOrCrash;
    }
    if (options.json) {
        nlohmann::json out{{"kind", options.kind}, {"request", type}, {"entries", entries}};
        if (reply->contains("policy")) out["policy"] = (*reply)["policy"];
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

void addWidgetOptions(CLI::App* command, WidgetOptions& options, bool withPreview) {
    command->add_option("KIND", options.kind, "widget kind, e.g. com.brolt.nesk.widget.now")->required();
    command->add_option("--family", options.family, "widget size")->check(CLI::IsMember({"small", "medium"}));
    command->add_option("--scheme", options.scheme, "colour scheme")->check(CLI::IsMember({"light", "dark"}));
    command->add_option("--mode", options.mode, "rendering mode")->check(CLI::IsMember({"full-color", "accented", "vibrant"}));
    command->add_option("--locale", options.locale, "locale, e.g. en or pl_PL (default: the user's)")
        ->check([](const std::string& value) {
            return foundation::LocalizedString::isValidLocale(value) ? std::string() : std::string("not a locale tag");
        });
    command->add_flag("--json", options.json, "print the reply as JSON, view archives included");
    if (withPreview) command->add_flag("--preview", options.preview, "ask as the widget gallery does");
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"The stand-in widget host: starts the widget extension and asks it for its catalog, entries "
                 "and timelines, presses its controls and runs its intents."};
    app.require_subcommand(1);
    Options options;
    app.add_option("--extension", options.extension, "the extension executable (default: NeskMacWidgets beside this program)");
    app.add_option("--timeout", options.timeoutMs, "time limit of each request, in milliseconds")
        ->check(CLI::Range(1LL, 600000LL));
    app.add_option("--memory-limit", options.memoryLimitMB, "resident-memory limit of the extension, in MB")
        ->check(CLI::Range(1.0, 65536.0));

    bool catalogJSON = false;
    std::string catalogLocale;
    auto* catalog = app.add_subcommand("catalog", "list the extension's widgets and controls, in bundle order");
    catalog->add_flag("--json", catalogJSON, "print the reply as JSON");
    catalog->add_option("--locale", catalogLocale, "locale of the names and descriptions");

    WidgetOptions placeholderOptions, snapshotOptions, timelineOptions;
    auto* placeholder = app.add_subcommand("placeholder", "ask a widget for its placeholder entry");
    addWidgetOptions(placeholder, placeholderOptions, false);
    auto* snapshot = app.add_subcommand("snapshot", "ask a widget for the entry to show at once");
    addWidgetOptions(snapshot, snapshotOptions, true);
    auto* timeline = app.add_subcommand("timeline", "ask a widget for its timeline and reload policy");
    addWidgetOptions(timeline, timelineOptions, false);

    std::string controlKind;
    auto* press = app.add_subcommand("press", "press a control: the extension runs its action intent");
    press->add_option("CONTROL_KIND", controlKind, "control kind, e.g. com.brolt.nesk.control.add")->required();

    std::string intentType;
    auto* runIntent = app.add_subcommand("run-intent", "run an app intent by its type name, as Shortcuts does");
    runIntent->add_option("TYPE_NAME", intentType, "e.g. TalkToNeskIntent")->required();

    bool intentsJSON = false;
    std::string intentsLocale;
    auto* intents = app.add_subcommand("intents", "list the extension's app intents");
    intents->add_flag("--json", intentsJSON, "print the reply as JSON");
    intents->add_option("--locale", intentsLocale, "locale of the titles");

    for (auto* command : {catalog, intents})
        command->get_option("--locale")->check([](const std::string& value) {
            return foundation::LocalizedString::isValidLocale(value) ? std::string() : std::string("not a locale tag");
        });

    CLI11_PARSE(app, argc, argv);
    Host host(options);
    int exitCode = 0;

    if (catalog->parsed()) {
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
    if (placeholder->parsed()) return widgetCommand(host, "placeholder", placeholderOptions);
    if (snapshot->parsed()) return widgetCommand(host, "snapshot", snapshotOptions);
    if (timeline->parsed()) return widgetCommand(host, "timeline", timelineOptions);
    if (press->parsed()) {
        const auto reply = host.ask({{"request", "press"}, {"kind", controlKind}}, "", exitCode);
        if (!reply) return exitCode;
        std::cout << "pressed " << controlKind << ": ran " << reply->value("intent", std::string()) << "\n";
        return 0;
    }
    if (runIntent->parsed()) {
        const auto reply = host.ask({{"request", "run-intent"}, {"type", intentType}}, "", exitCode);
        if (!reply) return exitCode;
        std::cout << "ran " << reply->value("intent", std::string()) << "\n";
        return 0;
    }
    if (intents->parsed()) {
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
