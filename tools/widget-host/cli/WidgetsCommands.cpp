/*
 * Carries out the `widgets` commands by one of two routes, chosen when a command runs: a host
 * found on the session bus, or desktop.json read into a DesktopModel, edited and written back.
 * Listing and editing try runningHost first and fall back to openDesktop or edit; undo and edit
 * mode have no file route. Both routes of list end in a DesktopModel, so one piece of code prints
 * either. The callbacks keep references to the caller's options and optional Host: both must
 * outlive the run, and the Host must be filled before a callback dereferences it.
 */
#include "WidgetsCommands.hpp"

#include "JSONOutput.hpp"
#include "RunningHost.hpp"
#include "ToolMain.hpp"
#include "WidgetOptions.hpp"

#include "DesktopFile.hpp"
#include "DesktopModel.hpp"

#include "toolkit/view/EnvironmentNames.hpp"


namespace widgethost {
namespace {

using desktop::DesktopFile;
using desktop::DesktopModel;
using widgetkit::wire::WidgetMember;

// The host running on the session bus, whose desktop is edited through it; nothing when none runs, or
// when a file is named (a host following that file takes the edit in as it is written).
std::unique_ptr<RunningHost> runningHost(const WidgetsOptions& options) {
    // A named file wins without a look at the bus. Callers take null as "use the file or the
    // extension", so a host that is not running is no error here.
    if (!options.desktop.empty()) return nullptr;
    return RunningHost::find();
}

// The answer of the running host: 0, or 1 with its reason.
int answered(const foundation::Result<void>& result) {
    if (!result) return tools::fail(program, result.reason());
    return 0;
}

// An empty --desktop counts as not given. The standard file can be missing altogether when no
// configuration folder is known; openDesktop reports that, so callers pass the optional on
// unchecked.
std::optional<DesktopFile> fileOf(const WidgetsOptions& options) {
    if (!options.desktop.empty()) return DesktopFile{options.desktop};
    return DesktopFile::standard();
}

// The widgets the extension offers, in the bundle's order; nothing, said on stderr, when it cannot say.
std::optional<std::vector<WidgetMember>> offered(Host& host, const std::string& locale, int& exitCode) {
    // exitCode is handed through to ask, because a caller that gets nothing back returns it as the
    // command's own.
    const auto reply = host.ask<widgetkit::wire::CatalogReply>(widgetkit::wire::CatalogRequest{locale}, locale, exitCode);
    if (!reply) return std::nullopt;
    std::vector<WidgetMember> widgets;
    // The catalogue lists controls beside widgets; they are dropped here, since a desktop holds
    // widgets alone.
    for (const auto& member : reply->members)
        if (const auto* widget = std::get_if<WidgetMember>(&member)) widgets.push_back(*widget);
    return widgets;
}

// The desktop as the file holds it, with what the extension offers; nothing, said on stderr, when either
// cannot be had. A file that cannot be used is never edited: the person mends it or moves it away.
std::optional<DesktopModel> openDesktop(Host& host, const WidgetsOptions& options, const std::optional<DesktopFile>& file, int& exitCode) {
    // Set before the two failures below, which have no code of their own: edit passes in 0 and
    // would otherwise exit with success after printing the reason. It means something only when no
    // model comes back; on success it may still be 1.
    exitCode = 1;
    if (!file) {
        tools::fail(program, "no folder for desktop.json: HOME and XDG_CONFIG_HOME are not set (or --desktop FILE)");
        return std::nullopt;
    }
    // Read before the extension is asked, so an unusable file is reported without waiting for a
    // catalogue.
    auto document = file->read();
    if (!document) {
        tools::fail(program, document.reason() + "; mend the file or move it away: it is not edited");
        return std::nullopt;
    }
    auto widgets = offered(host, localeOrTheUsers(options.locale), exitCode);
    if (!widgets) return std::nullopt;
    DesktopModel model(std::move(*document));
    // The catalogue has to be in the model before it is handed out: list asks the model which
    // widgets are available, and edits are held to the kinds and families offered.
    model.setCatalog(std::move(*widgets));
    return model;
}

// Writes whole values without a fraction by casting to an integer and back: 12.0 survives the trip
// and becomes 12, 12.5 comes back as 12 and stays 12.5, and -0.0 becomes 0. The value must lie
// within the range of long long for the cast to be defined.
nlohmann::json jsonNumber(double value) {
    if (static_cast<double>(static_cast<long long>(value)) == value) return static_cast<long long>(value);
    return value;
}

// The running host's desktop, as it shows it.
std::optional<DesktopModel> runningDesktop(RunningHost& running) {
    auto widgets = running.widgets();
    // The catalogue is asked for only once the widgets have arrived; otherwise their failure is
    // carried over into `offered`. One check then covers both calls, and past it both results hold
    // a value.
    auto offered = widgets ? running.catalog() : foundation::Failure{widgets.reason()};
    if (!offered) {
        tools::fail(program, offered.reason());
        return std::nullopt;
    }
    // Only the widgets are filled in. That is enough for listing, and this document is never
    // written to a file.
    desktop::DesktopDocument document;
    document.widgets = std::move(*widgets);
    DesktopModel model(std::move(document));
    model.setCatalog(std::move(*offered));
    return model;
}

int list(Host& host, const WidgetsOptions& options) {
    // Starts at 1 because runningDesktop reports its reason but gives no code; openDesktop sets
    // its own.
    int exitCode = 1;
    std::optional<DesktopModel> model;
    if (auto running = runningHost(options)) model = runningDesktop(*running);
    else model = openDesktop(host, options, fileOf(options), exitCode);
    if (!model) return exitCode;
    if (options.json) {
        nlohmann::json widgets = nlohmann::json::array();
        // A widget the extension no longer offers is still listed, marked by "available", so that
        // its id can be found and the widget removed. With no widgets the output is an empty
        // array.
        for (const auto& widget : model->widgets())
            widgets.push_back({{"id", widget.id},
                               {"kind", widget.kind},
                               {"family", toolkit::shortName(widget.family)},
                               {"output", widget.place.output},
                               {"anchor", desktop::name(widget.place.anchor)},
                               {"x", jsonNumber(widget.place.x)},
                               {"y", jsonNumber(widget.place.y)},
                               {"available", model->available(widget)}});
        tools::printJSON(widgets);
        return 0;
    }
    // An empty output is spelled out as "the first output" here, while the JSON above keeps the
    // empty string for programs to test.
    std::string text;
    for (const auto& widget : model->widgets()) {
        text += widget.id + "  " + widget.kind + "  " + std::string(toolkit::shortName(widget.family)) + "  " +
                std::string(desktop::name(widget.place.anchor)) + " " + desktop::pointsText(widget.place.x) + ", " + desktop::pointsText(widget.place.y) + "  " +
                (widget.place.output.empty() ? std::string("the first output") : widget.place.output) +
                (model->available(widget) ? "" : "  (unavailable: the extension does not offer it)") + "\n";
    }
    tools::print(text);
    return 0;
}

int catalog(Host& host, const WidgetsOptions& options) {
    int exitCode = 0;
    std::optional<std::vector<WidgetMember>> widgets;
    // The running host's, in its locale, unless another is asked for.
    if (auto running = options.locale.empty() ? runningHost(options) : nullptr) {
        // Once a running host is found its failure ends the command; there is no second try
        // through the extension. The call takes no locale, which is why a given --locale goes the
        // other way.
        auto listed = running->catalog();
        if (!listed) return tools::fail(program, listed.reason());
        widgets = std::move(*listed);
    } else {
        // Reached when --locale is given or no host runs; without --locale the user's own is used.
        // On failure `offered` has said why and exitCode holds the code returned below.
        widgets = offered(host, localeOrTheUsers(options.locale), exitCode);
    }
    if (!widgets) return exitCode;
    if (options.json) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& widget : *widgets) {
            nlohmann::json families = nlohmann::json::array();
            for (const auto family : widget.families) families.push_back(toolkit::shortName(family));
            out.push_back({{"kind", widget.kind}, {"name", widget.displayName}, {"description", widget.description}, {"families", families}});
        }
        tools::printJSON(out);
        return 0;
    }
    std::string text;
    for (const auto& widget : *widgets) {
        text += widget.kind + "\n  name: " + widget.displayName + "\n  description: " + widget.description + "\n  families:";
        for (const auto family : widget.families) text += " " + std::string(toolkit::shortName(family));
        text += "\n";
    }
    tools::print(text);
    return 0;
}

// Opens the desktop, makes the edit and writes the file: 0, or 1 with the reason on stderr.
template <class Edit>
int edit(Host& host, const WidgetsOptions& options, Edit makeEdit) {
    // Looked up once, so that the file read is the file written. The write can dereference it
    // unchecked, because openDesktop gives no model when there is no file.
    const auto file = fileOf(options);
    int exitCode = 0;
    auto model = openDesktop(host, options, file, exitCode);
    if (!model) return exitCode;
    // A refused edit returns before the write, so the file keeps its old content. The message for
    // a failed write relies on the file being written whole or not at all.
    const auto made = makeEdit(*model);
    if (!made) return tools::fail(program, made.reason());
    if (auto written = file->write(model->document()); !written) return tools::fail(program, written.reason() + "; the desktop is as it was");
    return 0;
}

// Callers make sure an anchor was given: add tests for an empty one and move requires the option.
// The option is also limited to anchorNames, so topLeft is left for a name that anchorNamed does
// not know.
desktop::Anchor anchorOf(const WidgetsOptions& options) {
    return desktop::anchorNamed(options.anchor).value_or(desktop::Anchor::topLeft);
}

// Needed on the file route alone: the model takes the family as a value, while a running host is
// sent the text as typed. Both commands that use it require --family.
toolkit::WidgetFamily familyOf(const WidgetsOptions& options) {
    return toolkit::familyNamed(options.family).value_or(toolkit::WidgetFamily::systemSmall);
}

// For the commands that can work on a file. Giving the option also turns them away from a running
// host, through runningHost.
void addFileOption(tools::Command& command, WidgetsOptions& options) {
    command.option("--desktop", options.desktop, "the desktop file (default: $XDG_CONFIG_HOME/nesk-widget-host/desktop.json)");
}

// Shared by move, which needs a full place, and add, which can do without one. The options are
// kept as references so that they can be made required after they are set up.
void addPlaceOptions(tools::Command& command, WidgetsOptions& options, bool required) {
    command.option("--output", options.output, "the output's connector name, e.g. DP-1 (default: the first output)");
    auto& anchor = command.option("--anchor", options.anchor, "the corner, edge or centre it holds to").oneOf(desktop::anchorNames());
    auto& x = command.option("--x", options.x, "points from the anchor, rightwards (inwards from a left or right edge)")
                  .range(-desktop::maxOffset, desktop::maxOffset);
    auto& y = command.option("--y", options.y, "points from the anchor, downwards (inwards from a top or bottom edge)")
                  .range(-desktop::maxOffset, desktop::maxOffset);
    if (required) {
        anchor.required(), x.required(), y.required();
        return;
    }
    // Anchor, x and y count as one value: --anchor with --x makes 2 and is refused, 0 or 3 passes.
    // Since x and y default to 0, a forgotten one could not be told from a chosen 0 later.
    // --output is left out of the count, because add accepts it without a place.
    command.validate([](const tools::Command& given) {
        const int named = given.given("--anchor") + given.given("--x") + given.given("--y");
        return named == 0 || named == 3 ? std::string() : std::string("--anchor, --x and --y go together");
    });
}

}  // namespace

// All the commands share one WidgetsOptions, which works because a single command runs per call of
// the program. The host is still empty during registration, so nothing outside a `runs` callback
// may dereference it.
void addWidgetsCommands(tools::CommandLine& line, WidgetsOptions& options, std::optional<Host>& host) {
    line.command("widgets list", "list the widgets placed on the desktop, with their ids and places", [&](tools::Command& command) {
        command.flag("--json", options.json, "print them as JSON");
        addFileOption(command, options);
        command.runs([&] { return list(*host, options); });
    });
    line.command("widgets catalog", "list the widgets that can be added, with their names, descriptions and families",
                 [&](tools::Command& command) {
                     command.flag("--json", options.json, "print them as JSON");
                     addLocaleOption(command, options.locale, "locale of the names and descriptions");
                     command.runs([&] { return catalog(*host, options); });
                 });
    line.command("widgets add", "place a widget on the desktop and print its id", [&](tools::Command& command) {
        command.positional("KIND", options.kind, "widget kind, e.g. com.brolt.nesk.widget.now").required();
        addFamilyOption(command, options.family, "widget size").required();
        addPlaceOptions(command, options, false);
        addFileOption(command, options);
        command.runs([&] {
            if (auto running = runningHost(options)) {
                std::optional<desktop::Place> place;
                // A non-empty anchor is the sign that a place was given; the check in
                // addPlaceOptions guarantees x and y came with it. Otherwise the place stays empty
                // and only the output is passed on.
                if (!options.anchor.empty()) place = desktop::Place{options.output, anchorOf(options), options.x, options.y};
                auto added = running->add(options.kind, options.family, options.output, place);
                if (!added) return tools::fail(program, added.reason());
                tools::print(*added + "\n");
                return 0;
            }
            // Carries the new id out of the callback, since edit returns just a status. It is
            // printed after the file has been written, so a failed write never leaves a script
            // holding an id that is not in the file.
            std::string id;
            const int status = edit(*host, options, [&](DesktopModel& model) -> desktop::Edit<void> {
                std::optional<desktop::Place> place;
                if (!options.anchor.empty()) place = desktop::Place{options.output, anchorOf(options), options.x, options.y};
                auto added = model.add(options.kind, familyOf(options), options.output, place);
                if (!added) return added.failure();
                id = *added;
                return {};
            });
            if (status == 0) tools::print(id + "\n");
            return status;
        });
    });
    line.command("widgets remove", "take a widget off the desktop", [&](tools::Command& command) {
        command.positional("ID", options.id, "the widget's id, as widgets list prints it").required();
        addFileOption(command, options);
        command.runs([&] {
            if (auto running = runningHost(options)) return answered(running->remove(options.id));
            return edit(*host, options, [&](DesktopModel& model) { return model.remove(options.id); });
        });
    });
    line.command("widgets move", "give a widget another place", [&](tools::Command& command) {
        command.positional("ID", options.id, "the widget's id, as widgets list prints it").required();
        addPlaceOptions(command, options, true);
        addFileOption(command, options);
        command.runs([&] {
            if (auto running = runningHost(options)) {
                // The place sent to the host names its output, so a move without --output first
                // looks up where the widget is now. An id that is not in the list leaves the
                // output empty and is passed on for the host to answer.
                std::string output = options.output;
                if (output.empty()) {
                    auto widgets = running->widgets();
                    if (!widgets) return tools::fail(program, widgets.reason());
                    for (const auto& widget : *widgets)
                        if (widget.id == options.id) output = widget.place.output;
                }
                return answered(running->move(options.id, desktop::Place{output, anchorOf(options), options.x, options.y}));
            }
            return edit(*host, options, [&](DesktopModel& model) -> desktop::Edit<void> {
                // The pointer is null for an unknown id; the test below lets that case through to
                // model.move, whose answer edit reports. The output is copied into a string of its
                // own before the move changes the widget.
                const auto* widget = model.widget(options.id);
                // Without --output it stays on its output.
                const std::string output = options.output.empty() && widget != nullptr ? widget->place.output : options.output;
                return model.move(options.id, desktop::Place{output, anchorOf(options), options.x, options.y});
            });
        });
    });
    line.command("widgets resize", "show a widget in another family of its kind", [&](tools::Command& command) {
        command.positional("ID", options.id, "the widget's id, as widgets list prints it").required();
        addFamilyOption(command, options.family, "widget size").required();
        addFileOption(command, options);
        command.runs([&] {
            if (auto running = runningHost(options)) return answered(running->resize(options.id, options.family));
            return edit(*host, options, [&](DesktopModel& model) { return model.resize(options.id, familyOf(options)); });
        });
    });
    line.command("widgets undo", "take back the last edit of the desktop (the running host's)", [&](tools::Command& command) {
        command.runs([&] {
            if (auto running = RunningHost::find()) return answered(running->undo());
            return tools::fail(program, "no widget host is running on this session bus: undo takes back the edits a running host made");
        });
    });
    line.command("widgets edit", "arrange the widgets on the desktop itself: the running host shows its gallery of widgets, and the desktop's "
                                 "widgets can be dragged, removed and resized there",
                 [&](tools::Command& command) {
                     command.flag("--done", options.done, "leave edit mode instead");
                     command.runs([&] {
                         // Sets the mode rather than toggling it: running the command twice asks
                         // for edit mode twice, and only --done asks to leave it.
                         if (auto running = RunningHost::find()) return answered(running->setEditing(!options.done));
                         return tools::fail(program, "no widget host is running on this session bus: the desktop is edited on a running host's desktop");
                     });
                 });
}

}  // namespace widgethost
