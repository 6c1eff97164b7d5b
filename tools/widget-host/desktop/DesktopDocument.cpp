/*
 * Reads the text of desktop.json into a DesktopDocument and writes a document back as text.
 * parse() checks the length, then the JSON, then an object's version, and hands the list to
 * parseWidgets(), which calls parseWidget() for each entry and refuses an id used twice. The first
 * thing found wrong ends the reading, and a message about one widget starts with its number.
 * Reading takes the earlier forms as well as the current one, while text() writes only the current
 * one, with an id for each widget.
 */
#include "DesktopDocument.hpp"

#include "InstanceId.hpp"

#include "foundation/UUID.hpp"
#include "toolkit/view/EnvironmentNames.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <set>

namespace widgethost::desktop {
namespace {

constexpr std::size_t maxKindLength = 256;
constexpr std::size_t maxOutputLength = 64;
constexpr std::size_t maxDescriptionLength = 256;
constexpr double maxMargin = 1000;

using Json = nlohmann::json;

// Cut to maxKindLength, so that a long text from the file cannot swell the message it is quoted
// in.
std::string quoted(const std::string& text) {
    return "\"" + text.substr(0, maxKindLength) + "\"";
}

// A missing key gives 16 whatever the anchor is; parseWidget() puts 0 in its place on an axis the
// anchor centres.
foundation::Result<double> offset(const Json& item, const char* key, const std::string& where) {
    const auto found = item.find(key);
    if (found == item.end()) return 16.0;
    if (!found->is_number() || !std::isfinite(found->get<double>()) || std::fabs(found->get<double>()) > maxOffset)
        return foundation::Failure{where + "\"" + key + "\" must be a number of points from " + pointsText(-maxOffset) + " to " +
                                   pointsText(maxOffset)};
    return found->get<double>();
}

// index counts from 0 and goes only into an id made here; where is the start of each failure's
// message. current says that the file has a version, which makes a missing id a failure.
foundation::Result<WidgetInstance> parseWidget(const Json& item, std::size_t index, const std::string& where, bool current) {
    // The contains() tests must come before item["kind"] and item["family"]: on a const object, []
    // with a key that is not there is undefined in nlohmann::json.
    if (!item.is_object() || !item.contains("kind") || !item["kind"].is_string() || !item.contains("family") || !item["family"].is_string())
        return foundation::Failure{where + "needs \"kind\" and \"family\" texts"};
    WidgetInstance widget;
    widget.kind = item["kind"].get<std::string>();
    if (widget.kind.empty() || widget.kind.size() > maxKindLength)
        return foundation::Failure{where + "the kind must be 1 to " + std::to_string(maxKindLength) + " characters"};
    const auto family = item["family"].get<std::string>();
    const auto named = toolkit::familyNamed(family);
    if (!named) return foundation::Failure{where + "the family must be " + toolkit::familyChoices() + ", not " + quoted(family)};
    widget.family = *named;

    if (const auto id = item.find("id"); id != item.end()) {
        const auto uuid = id->is_string() ? foundation::UUID::parse(id->get<std::string>()) : std::nullopt;
        if (!uuid) return foundation::Failure{where + "the id must be a UUID (36 characters: 8-4-4-4-12 hexadecimal digits)"};
        // The parsed UUID's own text is kept, not the file's, so parseWidgets() compares ids in a
        // single spelling.
        widget.id = uuid->uuidString();
    } else if (current) {
        return foundation::Failure{where + "needs its \"id\""};
    } else {
        // The same widget of the same file has the same id each time the file is read, until one is stored.
        widget.id = instanceIdFor(std::to_string(index) + "\n" + widget.kind + "\n" + family);
    }

    // Left out, the output stays empty, which stands for the first one. An empty text in the file
    // is refused, and text() leaves the key out rather than write one.
    if (const auto output = item.find("output"); output != item.end()) {
        if (!output->is_string() || output->get<std::string>().empty() || output->get<std::string>().size() > maxOutputLength)
            return foundation::Failure{where + "the output must be a connector name of 1 to " + std::to_string(maxOutputLength) + " characters"};
        widget.place.output = output->get<std::string>();
    }
    if (const auto description = item.find("outputDescription"); description != item.end()) {
        if (!description->is_string() || description->get<std::string>().size() > maxDescriptionLength)
            return foundation::Failure{where + "the output's description must be a text of at most " + std::to_string(maxDescriptionLength) +
                                       " characters"};
        widget.place.outputDescription = description->get<std::string>();
    }
    // Read before the margin and the offsets, since which axes the anchor centres decides what
    // they become.
    if (const auto anchor = item.find("anchor"); anchor != item.end()) {
        const auto anchorValue = anchor->is_string() ? anchorNamed(anchor->get<std::string>()) : std::nullopt;
        if (!anchorValue) return foundation::Failure{where + "the anchor must be " + anchorChoices()};
        widget.place.anchor = *anchorValue;
    }

    const bool hasMargin = item.contains("margin"), hasOffset = item.contains("x") || item.contains("y");
    if (hasMargin && hasOffset) return foundation::Failure{where + "takes \"margin\" or \"x\" and \"y\", not both"};
    if (hasMargin) {
        const auto& margin = item["margin"];
        // Written as !(... >= 0) rather than < 0, so that a value that is not a number would be
        // refused too.
        if (!margin.is_number() || !(margin.get<double>() >= 0) || margin.get<double>() > maxMargin)
            return foundation::Failure{where + "the margin must be a number of points from 0 to 1000"};
        // A margin holds the widget off the edges its anchor holds to; on an axis it centres, it is centred.
        widget.place.x = column(widget.place.anchor) == 1 ? 0 : margin.get<double>();
        widget.place.y = line(widget.place.anchor) == 1 ? 0 : margin.get<double>();
    } else {
        auto x = offset(item, "x", where), y = offset(item, "y", where);
        if (!x) return x.failure();
        if (!y) return y.failure();
        widget.place.x = *x, widget.place.y = *y;
        // Only a missing offset turns to 0 on a centred axis: without "x" a centred column gets 0
        // instead of 16, while a written "x": 16 stays 16, that far off the centre.
        if (!item.contains("x") && column(widget.place.anchor) == 1) widget.place.x = 0;
        if (!item.contains("y") && line(widget.place.anchor) == 1) widget.place.y = 0;
    }
    return widget;
}

foundation::Result<std::vector<WidgetInstance>> parseWidgets(const Json& json, bool current) {
    if (!json.is_array()) return foundation::Failure{"\"widgets\" must be a list of widgets"};
    // Checked before any entry is read, so an overlong list costs no work and is refused for its
    // length, whatever its entries hold.
    if (json.size() > DesktopDocument::maxWidgets)
        return foundation::Failure{"more than " + std::to_string(DesktopDocument::maxWidgets) + " widgets"};
    std::vector<WidgetInstance> widgets;
    std::set<std::string> ids;
    for (std::size_t i = 0; i < json.size(); ++i) {
        // People count from 1: the entry at i = 2 is "widget 3: " in the messages.
        const std::string where = "widget " + std::to_string(i + 1) + ": ";
        auto widget = parseWidget(json[i], i, where, current);
        if (!widget) return widget.failure();
        // Ids must differ because the model finds a widget by its id and stops at the first match.
        // Two equal entries without ids do not clash merely by being equal, as their index is part
        // of the text each id is made from.
        if (!ids.insert(widget->id).second) return foundation::Failure{where + "its id " + widget->id + " is another widget's too"};
        widgets.push_back(std::move(*widget));
    }
    return widgets;
}

}  // namespace

foundation::Result<DesktopDocument> DesktopDocument::parse(std::string_view text) {
    if (text.size() > maxTextLength) return foundation::Failure{"longer than " + std::to_string(maxTextLength / 1024) + " KiB"};
    // With exceptions off, a syntax error comes back as a discarded value, which the next test
    // turns into a failure.
    const auto json = Json::parse(text, nullptr, /*allow_exceptions*/ false);
    if (json.is_discarded() || !(json.is_array() || json.is_object()))
        return foundation::Failure{"not a JSON list of widgets, nor an object with one"};
    DesktopDocument document;
    // A bare list has no room for a version or a rendering: the rendering stays the default, and
    // an id is taken when an entry has one but not required.
    if (json.is_array()) {
        auto widgets = parseWidgets(json, false);
        if (!widgets) return widgets.failure();
        document.widgets = std::move(*widgets);
        document.earlierForm = true;
        return document;
    }
    const auto versionField = json.find("version");
    // No version passes as an earlier form; one that is there must be the integer 2. A 3 is
    // reported as a newer host's, while 1, 2.0 and "2" all get the plain message.
    if (versionField != json.end() && !(versionField->is_number_integer() && versionField->get<long long>() == version)) {
        if (versionField->is_number_integer() && versionField->get<long long>() > version)
            return foundation::Failure{"written by a newer host (version " + std::to_string(versionField->get<long long>()) + "; this host reads " +
                                       std::to_string(version) + ")"};
        return foundation::Failure{"the version must be " + std::to_string(version)};
    }
    // Being there is enough, since any value but the current version was refused above.
    const bool current = versionField != json.end();
    document.earlierForm = !current;
    for (const auto& [key, value] : json.items()) {
        // "widgets": [] gives a list with nothing in it, an empty desktop; without the key the
        // optional stays unset, which means every widget.
        if (key == "widgets") {
            auto widgets = parseWidgets(value, current);
            if (!widgets) return widgets.failure();
            document.widgets = std::move(*widgets);
        } else if (key == "rendering") {
            const auto mode = value.is_string() ? toolkit::modeNamed(value.get<std::string>()) : std::nullopt;
            if (!mode) return foundation::Failure{"the rendering must be " + toolkit::modeChoices()};
            document.rendering = *mode;
        } else if (key != "version") {
            // An unknown key is refused rather than passed over: text() would not write it, so the
            // next write would drop it from the file.
            return foundation::Failure{"unknown setting " + quoted(key) + " (there are \"version\", \"widgets\" and \"rendering\")"};
        }
    }
    return document;
}

std::string DesktopDocument::text() const {
    const auto number = [](double value) {
        // Whole offsets are written without a fraction: 16.0 becomes 16, while 16.5 stays as it
        // is. The cast needs a value that fits a long long, which the limits on offsets and
        // margins see to for a document that was parsed.
        return static_cast<double>(static_cast<long long>(value)) == value ? nlohmann::ordered_json(static_cast<long long>(value)) : nlohmann::ordered_json(value);
    };
    // An ordered_json keeps its keys in the order they are added here; the plain json type would
    // sort them.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["version"] = version;
    out["rendering"] = std::string(toolkit::shortName(rendering));
    // An unset list leaves the key out, so that the text is read back as every widget and not as
    // an empty desktop.
    if (widgets) {
        // list refers into out, whose members an ordered_json holds in a vector: adding another
        // key to out while list is in use could leave it dangling.
        auto& list = out["widgets"] = nlohmann::ordered_json::array();
        for (const auto& widget : *widgets) {
            nlohmann::ordered_json item = nlohmann::ordered_json::object();
            item["id"] = widget.id;
            item["kind"] = widget.kind;
            item["family"] = std::string(toolkit::shortName(widget.family));
            if (!widget.place.output.empty()) item["output"] = widget.place.output;
            if (!widget.place.outputDescription.empty()) item["outputDescription"] = widget.place.outputDescription;
            item["anchor"] = std::string(name(widget.place.anchor));
            item["x"] = number(widget.place.x);
            item["y"] = number(widget.place.y);
            list.push_back(std::move(item));
        }
    }
    // Text that is not UTF-8 (a kind read from an earlier file, say) is written with U+FFFD, never refused.
    return out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace widgethost::desktop
