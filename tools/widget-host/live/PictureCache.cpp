/*
 * Keeps the latest desktop and, for each of its widgets, the layouts, element lists and PNGs made
 * per style. New desktops enter through show, which carries over the entries whose pictures still
 * hold and prepares the rest in the watched styles. Requests go through find and rendered, which
 * lays a widget out the first time a style is asked for and stores the result in its entry. The
 * methods that use this state take the one mutex and the private helpers rely on it being held; it
 * is not recursive, so a locking method must not call another.
 */
#include "PictureCache.hpp"

#include "EventLog.hpp"
#include "Looks.hpp"

#include "toolkit/view/EnvironmentNames.hpp"

#include <algorithm>
#include <cmath>

namespace widgethost::serve {
namespace {

// The order here and in modes must match the numbers styleIndex gives, because styleAt reads both
// arrays by position.
constexpr std::array<toolkit::ColorScheme, 2> schemes{toolkit::ColorScheme::light, toolkit::ColorScheme::dark};
constexpr std::array<toolkit::WidgetRenderingMode, 3> modes{toolkit::WidgetRenderingMode::fullColor,
                                                           toolkit::WidgetRenderingMode::accented,
                                                           toolkit::WidgetRenderingMode::vibrant};

// The order of the tests decides for elements with several traits: an image with a destination is
// a link, not an image.
ShownElement::Role role(const toolkit::AccessibilityNode& element) {
    using toolkit::AccessibilityTraits;
    using Role = ShownElement::Role;
    if (element.destination || element.traits.contains(AccessibilityTraits::isLink)) return Role::link;
    if (element.traits.contains(AccessibilityTraits::isButton)) return Role::button;
    if (element.traits.contains(AccessibilityTraits::isHeader)) return Role::header;
    if (element.traits.contains(AccessibilityTraits::isImage)) return Role::image;
    return Role::text;
}

// What a screen reader is given of an element's label at most: a title of any length is read to its first
// thousand bytes (cut on a character's boundary).
constexpr std::size_t maxLabel = 1000;
std::string boundedLabel(std::string label) {
    if (label.size() <= maxLabel) return label;
    // Steps back over UTF-8 continuation bytes, so that end lands on the first byte of the
    // character that would be split. With a three-byte character at bytes 999 to 1001, end goes
    // from 1000 to 999 and the whole character is dropped. The ellipsis is added after the cut, so
    // the result can be slightly longer than maxLabel.
    std::size_t end = maxLabel;
    while (end > 0 && (static_cast<unsigned char>(label[end]) & 0xC0) == 0x80) --end;
    label.resize(end);
    return label + "\u2026";
}

}  // namespace

// Dark and vibrant give 1 * 3 + 2 = 5, the last slot of a Views array. The scale plays no part.
std::size_t PictureCache::styleIndex(const PictureStyle& style) {
    const std::size_t scheme = style.scheme == toolkit::ColorScheme::dark ? 1 : 0;
    const std::size_t mode = style.mode == toolkit::WidgetRenderingMode::accented ? 1
                             : style.mode == toolkit::WidgetRenderingMode::vibrant ? 2
                                                                                   : 0;
    return scheme * modes.size() + mode;
}

// The inverse of styleIndex: 5 gives 5 / 3 = 1 (dark) and 5 % 3 = 2 (vibrant). index must be below
// styleCount, as nothing checks it here.
PictureStyle PictureCache::styleAt(std::size_t index) { return PictureStyle{schemes[index / modes.size()], modes[index % modes.size()], 1}; }

// Scales that round to the same quarter share a picture: 1.25 and 1.3 both give 5.
// PictureStyle::parse yields whole quarters, for which the key is exact.
PictureCache::Key PictureCache::keyOf(const PictureStyle& style) { return {styleIndex(style), static_cast<int>(std::lround(style.scale * 4))}; }

toolkit::EnvironmentValues PictureCache::environmentFor(const Placement& placement, const PictureStyle& style, const std::string& locale) {
    toolkit::EnvironmentValues environment;
    environment.widgetFamily = placement.family;
    environment.colorScheme = style.scheme;
    environment.widgetRenderingMode = style.mode;
    environment.locale = locale;
    return environment;
}

toolkit::EnvironmentValues PictureCache::environmentFor(const Placement& placement, const PictureStyle& style) const {
    return environmentFor(placement, style, locale_);
}

PictureCache::PictureCache(std::unique_ptr<toolkit::WidgetDrawing> drawing, std::string locale)
    : drawing_(std::move(drawing)), locale_(std::move(locale)) {}

std::string PictureCache::pictureOf(const std::shared_ptr<const toolkit::ResolvedView>& view, const toolkit::EnvironmentValues& environment,
                                    double scale) {
    const std::lock_guard lock(mutex_);
    return drawing_->renderPNG(drawing_->layout(view ? view : placeholderLook(environment), environment), environment, scale);
}

// Drops nothing already kept: PNGs made earlier stay until show replaces their entry.
bool PictureCache::useResources(const std::string& folder) {
    const std::lock_guard lock(mutex_);
    return drawing_->useResources(folder);
}

void PictureCache::show(Desktop desktop) {
    const std::lock_guard lock(mutex_);
    // An equal generation passes, so the same one can be shown again; only a lower one is dropped,
    // before anything is changed.
    if (desktop.generation < generation_) return;  // a desktop older than the one shown
    generation_ = desktop.generation;
    problem_ = std::move(desktop.problem);
    controls_ = std::move(desktop.controls);
    // Built beside entries_, since find still searches the old list in the loop. Widgets missing
    // from the new desktop go, with their pictures, when the lists are swapped at the end.
    std::vector<Entry> entries;
    entries.reserve(desktop.widgets.size());
    for (auto& widget : desktop.widgets) {
        // Views are compared as pointers, not by content: an equal view in a new object counts as
        // a change and is laid out again.
        Entry* kept = find(widget.placement.id);
        // The same pictures while it shows the same: a move changes only its place.
        if (kept != nullptr && kept->widget.placement.family == widget.placement.family && kept->widget.views == widget.views &&
            kept->widget.problem == widget.problem) {
            // Place, name and generation are taken from the new widget while the rendered map
            // stays. This holds because environmentFor reads nothing of the placement but its
            // family.
            kept->widget = std::move(widget);
            entries.push_back(std::move(*kept));
            continue;
        }
        // The flag outlives the pictures, so a widget whose content keeps changing does not log
        // its left-out elements each time.
        entries.push_back(Entry{std::move(widget), {}, kept != nullptr && kept->toldElementsLeftOut});
        drawForWatchers(entries.back());
    }
    entries_ = std::move(entries);
}

// The pointer is good only while the lock is held and entries_ is not replaced.
PictureCache::Entry* PictureCache::find(const std::string& id) {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.widget.placement.id == id; });
    return found == entries_.end() ? nullptr : &*found;
}

// Counted, so several faces can watch one style. Nothing is drawn here: what is already shown is
// laid out on the first request.
void PictureCache::watch(const PictureStyle& style, Watching what) {
    const std::lock_guard lock(mutex_);
    auto& watchers = watched_[keyOf(style)];
    ++(what == Watching::pictures ? watchers.pictures : watchers.layouts);
}

// Must mirror an earlier watch with the same style and kind. The key goes only when both counts
// are used up; while it stays, show keeps preparing that style.
void PictureCache::unwatch(const PictureStyle& style, Watching what) {
    const std::lock_guard lock(mutex_);
    const auto key = keyOf(style);
    auto& watchers = watched_[key];
    --(what == Watching::pictures ? watchers.pictures : watchers.layouts);
    if (watchers.pictures <= 0 && watchers.layouts <= 0) watched_.erase(key);
}

void PictureCache::drawForWatchers(Entry& entry) {
    for (const auto& [key, watchers] : watched_) {
        PictureStyle style = styleAt(key.first);
        // styleAt leaves the scale at 1, so it is restored from the key: 5 quarters give 1.25.
        style.scale = key.second / 4.0;
        auto& picture = rendered(entry, style);
        if (watchers.pictures > 0 && picture.png.empty())
            picture.png = drawing_->renderPNG(picture.layout, environmentFor(entry.widget.placement, style), style.scale);
    }
}

// The reference survives later insertions, as std::map does not move its nodes, but not the
// entry's replacement by show.
PictureCache::Rendered& PictureCache::rendered(Entry& entry, const PictureStyle& style) {
    const auto key = keyOf(style);
    if (const auto found = entry.rendered.find(key); found != entry.rendered.end()) return found->second;
    const Widget& widget = entry.widget;
    const auto environment = environmentFor(widget.placement, style);
    auto view = widget.views[styleIndex(style)];
    if (!view) view = placeholderLook(environment);
    Rendered made{drawing_->layout(view, environment), {}, {}};
    // A widget with a problem keeps an empty element list.
    if (widget.problem.empty()) {
        // What lies outside the widget is neither drawn nor found: an element is cut to the widget's
        // rectangle, and one wholly outside it is left out.
        const toolkit::Rect bounds{0, 0, made.layout.size.width, made.layout.size.height};
        std::size_t leftOut = 0;
        for (auto& element : toolkit::WidgetDrawing::accessibility(made.layout)) {
            // Intersects the frame with the widget. An element at x -10, 30 wide, in a widget 100
            // wide runs from 0 to 20. bounds.width can serve as the right edge because bounds
            // starts at 0.
            const double left = std::max(element.frame.x, bounds.x);
            const double top = std::max(element.frame.y, bounds.y);
            const double right = std::min(element.frame.x + element.frame.width, bounds.width);
            const double bottom = std::min(element.frame.y + element.frame.height, bounds.height);
            if (!(right > left && bottom > top)) continue;  // NaN included
            if (made.elements.size() == maxElements) {
                // Only elements that overlap the widget are counted: with 300 of them, 256 are
                // kept and 44 are logged as left out.
                ++leftOut;
                continue;
            }
            made.elements.push_back(ShownElement{boundedLabel(std::move(element.label)), role(element), toolkit::Rect{left, top, right - left, bottom - top},
                                                 std::move(element.destination)});
        }
        if (leftOut > 0 && !entry.toldElementsLeftOut) {
            entry.toldElementsLeftOut = true;
            logEvent(widgetText(widget.placement) + " has " + std::to_string(maxElements + leftOut) + " accessible elements; the " +
                     std::to_string(leftOut) + " after the first " + std::to_string(maxElements) + " are left out");
        }
    }
    return entry.rendered.emplace(key, std::move(made)).first->second;
}

// Lays out each widget not yet ready in style, but draws no PNG. The result is a copy, usable
// after the lock is released.
ShownDesktop PictureCache::shown(const PictureStyle& style) {
    const std::lock_guard lock(mutex_);
    ShownDesktop desktop;
    desktop.generation = generation_;
    desktop.problem = problem_;
    for (auto& entry : entries_) {
        const auto& picture = rendered(entry, style);
        const Widget& widget = entry.widget;
        desktop.widgets.push_back(ShownWidget{widget.placement.id, widget.placement, widget.name, picture.layout.size, picture.layout.cornerRadius,
                                              widget.generation, widget.problem, picture.elements});
    }
    desktop.controls = controls_;
    return desktop;
}

std::optional<std::string> PictureCache::picture(const std::string& id, const PictureStyle& style) {
    const std::lock_guard lock(mutex_);
    Entry* entry = find(id);
    if (entry == nullptr) return std::nullopt;
    auto& picture = rendered(*entry, style);
    // An empty string marks a PNG not drawn yet; later asks for the same style return the stored
    // one.
    if (picture.png.empty()) picture.png = drawing_->renderPNG(picture.layout, environmentFor(entry->widget.placement, style), style.scale);
    return picture.png;
}

bool PictureCache::draw(const std::string& id, const PictureStyle& style, cairo_t* cairo, const toolkit::Color& tint) {
    const std::lock_guard lock(mutex_);
    Entry* entry = find(id);
    if (entry == nullptr) return false;
    // Draws from the kept layout, not from a PNG, and holds the lock until cairo has been drawn
    // on.
    drawing_->draw(cairo, rendered(*entry, style).layout, environmentFor(entry->widget.placement, style), tint);
    return true;
}

foundation::Result<std::optional<std::string>> PictureCache::hitTest(const std::string& id, const PictureStyle& style, toolkit::Point point) {
    const std::lock_guard lock(mutex_);
    Entry* entry = find(id);
    if (entry == nullptr) return foundation::Failure{"no such widget"};
    // A known widget with nothing to open is a success holding no URL, unlike the failure for an
    // unknown id.
    if (!entry->widget.problem.empty()) return std::optional<std::string>();
    const auto& layout = rendered(*entry, style).layout;
    if (point.x < 0 || point.y < 0 || point.x > layout.size.width || point.y > layout.size.height) return std::optional<std::string>();
    // Tests the layout itself rather than the stored elements, so a link beyond maxElements can
    // still be hit.
    return toolkit::WidgetDrawing::hitTest(layout, point);
}

}  // namespace widgethost::serve
