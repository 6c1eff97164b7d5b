/*
 * Keeps the placed widgets and the rendering, and carries out the edits on them. An edit first
 * checks what it was given against the catalog and the outputs, and returns a Refusal before
 * anything has changed; then it calls remember() to store the state for undo(), makes the change,
 * and calls tell() so that the listeners read the new state. That order matters: remember() must
 * see the old widgets and tell() the new ones. A document without a list sets everyWidget_, and
 * the widgets are then placed once the catalog is known.
 */
#include "DesktopModel.hpp"

#include "InstanceId.hpp"

#include "toolkit/metrics/WidgetMetrics.hpp"
#include "toolkit/view/EnvironmentNames.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace widgethost::desktop {
namespace {

// The grid a free spot is sought on.
constexpr int spotGrid = 8;

// The nearest whole number of points (a place is at most maxOffset from its anchor). Rounded here rather
// than with lround(), which would make every start of the host load the maths library.
int whole(double value) {
    // The cast drops the fraction, so half a point is added away from zero first: 2.5 becomes 3
    // and -2.5 becomes -3. The value must fit an int, which is why checkPlace() tests the offsets
    // before it rounds them.
    return static_cast<int>(value < 0 ? value - 0.5 : value + 0.5);
}

ArrangedSize sizeOf(toolkit::WidgetFamily family) {
    const auto size = toolkit::WidgetMetrics::size(family);
    return ArrangedSize{whole(size.width), whole(size.height)};
}

// Joined for a message: "a", "a and b", "a, b and c"; no names give an empty text.
std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

}  // namespace

DesktopModel::DesktopModel(DesktopDocument document)
    : everyWidget_(!document.widgets), rendering_(document.rendering) {
    if (document.widgets) widgets_ = std::move(*document.widgets);
}

// The widgets are placed only while everyWidget_ is set, and placing them clears it. A later
// catalog therefore changes what available() answers but adds no widget and tells the listeners
// nothing.
void DesktopModel::setCatalog(std::vector<widgetkit::wire::WidgetMember> catalog) {
    catalog_ = std::move(catalog);
    catalogKnown_ = true;
    if (everyWidget_) placeEveryWidget();
}

// Not an undo step by itself: takeIn() calls remember() before it comes here, and setCatalog()
// does not. With the flag cleared, document() lists the widgets from now on.
void DesktopModel::placeEveryWidget() {
    everyWidget_ = false;
    for (const auto& member : catalog_)
        for (const auto family : member.families)
            if (widgets_.size() < maxWidgets)
                widgets_.push_back(WidgetInstance{instanceIdFor(member.kind + "\n" + std::string(toolkit::shortName(family))), member.kind, family, Place{}});
    tell(DesktopChange::Kind::replaced, "");
}

// Widgets already placed are neither checked again nor moved; the new outputs count from the next
// edit on.
void DesktopModel::setOutputs(std::vector<ArrangedOutput> outputs) {
    outputs_ = std::move(outputs);
}

// The pointer is good only until widgets_ next changes: adding, removing or undoing can move or
// destroy the widget.
const WidgetInstance* DesktopModel::widget(const std::string& id) const {
    const auto found = std::find_if(widgets_.begin(), widgets_.end(), [&](const WidgetInstance& widget) { return widget.id == id; });
    return found == widgets_.end() ? nullptr : &*found;
}

WidgetInstance* DesktopModel::find(const std::string& id) {
    // Casting const away is sound because this method is not const, so the widget pointed to is
    // not either.
    return const_cast<WidgetInstance*>(std::as_const(*this).widget(id));
}

const widgetkit::wire::WidgetMember* DesktopModel::member(const std::string& kind) const {
    const auto found = std::find_if(catalog_.begin(), catalog_.end(), [&](const auto& member) { return member.kind == kind; });
    return found == catalog_.end() ? nullptr : &*found;
}

bool DesktopModel::available(const WidgetInstance& widget) const {
    const auto* offered = member(widget.kind);
    return offered != nullptr && std::find(offered->families.begin(), offered->families.end(), widget.family) != offered->families.end();
}

DesktopDocument DesktopModel::document() const {
    DesktopDocument document;
    // While the widgets wait for the catalog the list is left unset, as an empty one would be read
    // back as an empty desktop.
    if (!everyWidget_) document.widgets = widgets_;
    document.rendering = rendering_;
    return document;
}

Edit<void> DesktopModel::checkKindAndFamily(const std::string& kind, toolkit::WidgetFamily family) const {
    // Asked first, since before the catalog is known member() finds nothing and each kind would be
    // reported as not offered.
    if (!catalogKnown_) return Refusal{Refusal::Kind::notReady, "the extension's widgets are not known yet"};
    const auto* offered = member(kind);
    if (offered == nullptr) return Refusal{Refusal::Kind::unknownKind, "the extension offers no widget of kind \"" + kind.substr(0, 256) + "\""};
    if (std::find(offered->families.begin(), offered->families.end(), family) == offered->families.end()) {
        std::vector<std::string> families;
        for (const auto offeredFamily : offered->families) families.emplace_back(toolkit::shortName(offeredFamily));
        return Refusal{Refusal::Kind::unknownFamily, kind + " is not offered in the " + std::string(toolkit::shortName(family)) + " family (it is in " +
                                   listed(families) + ")"};
    }
    return {};
}

// There are three answers: a Refusal for a name no output has, an empty optional when no outputs
// are known, and otherwise an index into outputs_. Callers must test both layers before they use
// the index. Only names are compared here, not descriptions.
Edit<std::optional<std::size_t>> DesktopModel::checkOutput(const std::string& output) const {
    if (outputs_.empty()) return std::optional<std::size_t>();
    if (output.empty()) return std::optional<std::size_t>(0);
    for (std::size_t i = 0; i < outputs_.size(); ++i)
        if (outputs_[i].name == output) return std::optional<std::size_t>(i);
    std::vector<std::string> names;
    for (const auto& known : outputs_) names.push_back(known.name.empty() ? "one without a name" : known.name);
    return Refusal{Refusal::Kind::unknownOutput, "no output is named " + output.substr(0, 64) + " (there " + (names.size() == 1 ? "is " : "are ") + listed(names) + ")"};
}

Edit<void> DesktopModel::checkPlace(const Place& place, toolkit::WidgetFamily family) const {
    if (!std::isfinite(place.x) || !std::isfinite(place.y) || std::fabs(place.x) > maxOffset || std::fabs(place.y) > maxOffset)
        return Refusal{Refusal::Kind::badPlace, "x and y must be numbers of points from " + pointsText(-maxOffset) + " to " + pointsText(maxOffset)};
    auto output = checkOutput(place.output);
    if (!output) return output.failure();
    // Without outputs there is no size to check against, so any offset within the limits is taken.
    if (!*output) return {};
    const auto& on = outputs_[**output];
    const ArrangedSize size = sizeOf(family);
    const ArrangedPoint at = anchoredAt(place.anchor, whole(place.x), whole(place.y), size, on.width, on.height);
    // A place is refused only when nothing of the widget would show. On an output 1920 wide, a
    // widget 300 wide is taken at x 1910, where 10 points show, and refused at 1920 or at -300.
    if (at.x >= on.width || at.x + size.width <= 0 || at.y >= on.height || at.y + size.height <= 0)
        return Refusal{Refusal::Kind::badPlace, pointsText(place.x) + ", " + pointsText(place.y) + " from " + std::string(name(place.anchor)) + " is off " +
                                   (on.name.empty() ? std::string("the output") : on.name) + " (" + std::to_string(on.width) + " x " +
                                   std::to_string(on.height) + " points)"};
    return {};
}

std::string DesktopModel::described(const std::string& output, const std::string& otherwise) const {
    // A place on "the first output", whichever it is, names no monitor.
    if (output.empty()) return "";
    for (const auto& known : outputs_)
        if (known.name == output) return known.description;
    // Both callers have had the output checked by now, so a name is missing from outputs_ only
    // when no outputs are known at all.
    return otherwise;
}

std::optional<Place> DesktopModel::freeSpot(const std::string& output, toolkit::WidgetFamily family) const {
    const auto index = checkOutput(output);
    // With no outputs known there is nothing to search, so a fixed place is given; an empty result
    // is kept for an output that has no room.
    if (!index || !*index) return Place{output, Anchor::topLeft, 16, 16};
    // Clear of the widgets shown (those the extension offers) and of the strip's corner.
    std::vector<ArrangedWidget> shown;
    for (const auto& widget : widgets_)
        if (available(widget)) {
            const ArrangedSize size = sizeOf(widget.family);
            shown.push_back(ArrangedWidget{widget.place.output, widget.place.anchor, whole(widget.place.x), whole(widget.place.y), size.width,
                                           size.height, widget.place.outputDescription});
        }
    const auto spot = firstFreeSpot(outputs_, shown, reserved_, **index, sizeOf(family), spotGrid);
    if (!spot) return std::nullopt;
    // The spot is counted from the output's top-left corner, so with the topLeft anchor its
    // coordinates serve as the offsets unchanged.
    return Place{output, Anchor::topLeft, static_cast<double>(spot->x), static_cast<double>(spot->y)};
}

Edit<std::string> DesktopModel::add(const std::string& kind, toolkit::WidgetFamily family, const std::string& output,
                                                  const std::optional<Place>& place) {
    if (auto offered = checkKindAndFamily(kind, family); !offered) return offered.failure();
    if (widgets_.size() >= maxWidgets)
        return Refusal{Refusal::Kind::full, std::to_string(maxWidgets) + " widgets are placed already, as many as the desktop holds: remove one first"};
    Place where;
    // The output argument wins over whatever output the given place holds, and it is set before
    // the check so that the right output is measured.
    if (place) {
        where = *place;
        where.output = output;
        if (auto fits = checkPlace(where, family); !fits) return fits.failure();
    } else {
        // An unknown output has to be refused here, because freeSpot() answers one with a place
        // and not with a refusal.
        if (auto known = checkOutput(output); !known) return known.failure();
        const auto free = freeSpot(output, family);
        if (!free)
            return Refusal{Refusal::Kind::noFreeSpot, "no free spot is left on " + (output.empty() ? std::string("the first output") : output) + " for a " +
                                       std::string(toolkit::shortName(family)) + " widget"};
        where = *free;
    }
    where.outputDescription = described(where.output, "");
    // Comes after the last possible refusal, so an add that fails leaves no step to undo.
    remember();
    // A random id, since a widget of the same kind and family may be on the desktop already.
    WidgetInstance widget{randomInstanceId(), kind, family, std::move(where)};
    widgets_.push_back(widget);
    tell(DesktopChange::Kind::added, widget.id);
    return widget.id;
}

Edit<void> DesktopModel::remove(const std::string& id) {
    const auto found = std::find_if(widgets_.begin(), widgets_.end(), [&](const WidgetInstance& widget) { return widget.id == id; });
    if (found == widgets_.end()) return Refusal{Refusal::Kind::unknownWidget, "no widget has the id " + id.substr(0, 64)};
    remember();
    widgets_.erase(found);
    tell(DesktopChange::Kind::removed, id);
    return {};
}

Edit<void> DesktopModel::move(const std::string& id, const Place& place) {
    WidgetInstance* found = find(id);
    if (found == nullptr) return Refusal{Refusal::Kind::unknownWidget, "no widget has the id " + id.substr(0, 64)};
    if (auto fits = checkPlace(place, found->family); !fits) return fits.failure();
    Place moved = place;
    // The description in the given place is not used. The old one is kept only when the output's
    // name stays the same and no outputs are known to look it up in.
    moved.outputDescription = described(place.output, place.output == found->place.output ? found->place.outputDescription : "");
    // Compared with the description filled in, so a new description alone counts as a move; a
    // place that is the same in full makes no undo step and tells nobody.
    if (found->place == moved) return {};
    remember();
    found->place = std::move(moved);
    tell(DesktopChange::Kind::moved, id);
    return {};
}

Edit<void> DesktopModel::resize(const std::string& id, toolkit::WidgetFamily family) {
    WidgetInstance* found = find(id);
    if (found == nullptr) return Refusal{Refusal::Kind::unknownWidget, "no widget has the id " + id.substr(0, 64)};
    // The place is not checked again for the new size, as arrange() keeps a widget inside its
    // output. A family no longer offered is refused even when the widget has it already.
    if (auto offered = checkKindAndFamily(found->kind, family); !offered) return offered.failure();
    if (found->family == family) return {};
    remember();
    found->family = family;
    tell(DesktopChange::Kind::resized, id);
    return {};
}

// The state being left is not stored, so an undo cannot itself be undone.
Edit<void> DesktopModel::undo() {
    if (history_.empty()) return Refusal{Refusal::Kind::nothingToUndo, "nothing to undo"};
    widgets_ = std::move(history_.back().widgets);
    rendering_ = history_.back().rendering;
    history_.pop_back();
    tell(DesktopChange::Kind::replaced, "");
    return {};
}

void DesktopModel::takeIn(DesktopDocument document) {
    remember();
    rendering_ = document.rendering;
    everyWidget_ = !document.widgets;
    widgets_ = document.widgets ? std::move(*document.widgets) : std::vector<WidgetInstance>{};
    // placeEveryWidget() tells the listeners itself, hence the return before the tell() below.
    // With no catalog yet, the desktop stays empty until setCatalog() fills it.
    if (everyWidget_ && catalogKnown_) {
        placeEveryWidget();
        return;
    }
    tell(DesktopChange::Kind::replaced, "");
}

// The whole history is copied, not just its length: at the limit, remember() drops the oldest
// step, which could not be got back otherwise. The catalog, the outputs and the listeners are no
// part of it.
DesktopModel::Checkpoint DesktopModel::checkpoint() const { return Checkpoint{Snapshot{widgets_, rendering_}, everyWidget_, history_}; }

void DesktopModel::rollBack(Checkpoint checkpoint) {
    widgets_ = std::move(checkpoint.now.widgets);
    rendering_ = checkpoint.now.rendering;
    everyWidget_ = checkpoint.everyWidget;
    history_ = std::move(checkpoint.history);
    // The listeners have already heard of the edit now taken back, so they are told to read
    // everything again.
    tell(DesktopChange::Kind::replaced, "");
}

void DesktopModel::remember() {
    history_.push_back(Snapshot{widgets_, rendering_});
    // The 51st step pushes out the oldest, which leaves 50.
    if (history_.size() > undoSteps) history_.pop_front();
}

std::size_t DesktopModel::listen(std::function<void(const DesktopChange&)> listener) {
    // Numbers start at 1 and go up with each listener, so the number of one that has ended is not
    // handed to another.
    listeners_.emplace(++lastListener_, std::move(listener));
    return lastListener_;
}

void DesktopModel::stopListening(std::size_t listener) {
    listeners_.erase(listener);
}

void DesktopModel::tell(DesktopChange::Kind kind, const std::string& id) {
    const DesktopChange change{kind, id};
    // Listeners are called in the order they were added, while the loop stands on their entries in
    // listeners_; one that ended itself during its call would take its entry from under the loop.
    for (const auto& [number, listener] : listeners_) listener(change);
}

}  // namespace widgethost::desktop
