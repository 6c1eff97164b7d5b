// The desktop surface's edit mode: the gallery, the widgets' menu, drags, the keyboard, removal and undo.
#include "DesktopSurface.hpp"

#include "Announcer.hpp"
#include "ButtonAction.hpp"
#include "ControlStrip.hpp"
#include "DesktopKeeper.hpp"
#include "DesktopWindow.hpp"
#include "EditTexts.hpp"
#include "EventLog.hpp"
#include "FloatingPicture.hpp"
#include "Landing.hpp"
#include "RoundedPath.hpp"
#include "UndoToast.hpp"
#include "WidgetGallery.hpp"
#include "WidgetPanel.hpp"

#include "toolkit/metrics/WidgetMetrics.hpp"
#include "toolkit/view/EnvironmentNames.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

namespace widgethost::serve {
namespace {

// Where a dragged widget will land: its outline, over a light veil.
void paintMark(cairo_t* cairo, int width, int height) {
    // The path is set in by 1 on each side because the 2-wide stroke below is centred on it: half
    // falls outside, so the outline just reaches the picture's edge without being clipped.
    roundedRectangle(cairo, 1, 1, width - 2, height - 2, 21);
    cairo_set_source_rgba(cairo, 1, 1, 1, 0.22);
    // Preserving the path lets the stroke below outline the same rectangle; a plain cairo_fill
    // would clear it.
    cairo_fill_preserve(cairo);
    cairo_set_source_rgba(cairo, 1, 1, 1, 0.85);
    cairo_set_line_width(cairo, 2);
    double dashes[] = {6, 4};
    cairo_set_dash(cairo, dashes, 2, 0);
    cairo_stroke(cairo);
}

}  // namespace

// The pointer is borrowed from panels_ and is good only while the panel stays there, so code that
// runs later keeps the id and looks it up again. Null when no panel has the id.
DesktopSurface::Panel* DesktopSurface::panel(const std::string& id) const {
    const auto found = std::find_if(panels_.begin(), panels_.end(), [&](const auto& panel) { return panel->id == id; });
    return found == panels_.end() ? nullptr : found->get();
}

// Returns a copy of the catalogue's entry, so it stays good if the catalogue is replaced. Nothing
// comes back when no catalogue is on offer or the kind is not in it.
std::optional<widgetkit::wire::WidgetMember> DesktopSurface::memberOf(const std::string& kind) {
    if (const auto offered = desktop_.offered())
        for (const auto& member : *offered)
            if (member.kind == kind) return member;
    return std::nullopt;
}

std::vector<toolkit::WidgetFamily> DesktopSurface::familiesOf(const std::string& kind) {
    const auto member = memberOf(kind);
    return member ? member->families : std::vector<toolkit::WidgetFamily>{};
}

// Falls back to the kind itself, so that an announcement still has a name to say when the
// catalogue does not list the widget.
std::string DesktopSurface::nameOf(const std::string& kind) {
    const auto member = memberOf(kind);
    return member ? member->displayName : kind;
}

// The order of panels_ is also the order in which Tab walks the widgets. An index goes stale once
// panels_ changes, so what must outlast an edit is kept as an id.
std::optional<std::size_t> DesktopSurface::indexOf(const std::string& id) const {
    for (std::size_t i = 0; i < panels_.size(); ++i)
        if (panels_[i]->id == id) return i;
    return std::nullopt;
}

GdkMonitor* DesktopSurface::pointerMonitor() const {
    if (monitors_.empty()) return nullptr;
    // pointerOutput_ may point past the end once an output has gone; the first output stands in
    // for it then.
    return monitors_[pointerOutput_ < monitors_.size() ? pointerOutput_ : 0];
}

std::string DesktopSurface::outputName(std::size_t output) const {
    return output < outputNames_.size() ? outputNames_[output] : std::string();
}

// The boxes that a widget must keep clear of on one output, in that output's own points. The
// widget with the given id is left out, or it would block the place it already has; an empty id,
// for a widget not yet added, leaves out none of them. The control strip counts as a box too.
std::vector<desktop::LandingBox> DesktopSurface::othersOn(std::size_t output, const std::string& id) const {
    std::vector<desktop::LandingBox> others;
    for (const auto& shown : panels_)
        if (shown->id != id && shown->window && shown->shownOn == output) others.push_back({shown->left, shown->top, shown->width, shown->height});
    if (strip_ && stripAt_ && stripAt_->output == output) others.push_back({stripAt_->x, stripAt_->y, strip_->width(), strip_->height()});
    return others;
}

void DesktopSurface::setEditing(bool on) {
    // Asking again for the current state changes nothing and does not call editingChanged_; asking
    // to edit while editing only brings the keyboard back to the gallery's search.
    if (on == editing_) {
        if (on && gallery_) gallery_->focusSearch();
        return;
    }
    // Set ahead of the rest, since what runs from here on, such as the gallery's shown hook, reads
    // it.
    editing_ = on;
    if (on) {
        for (auto& panel : panels_) panel->setEditing(true);
        showGallery(pointerMonitor());
        logEvent("editing the desktop's widgets");
    } else {
        // The drag and the focus are undone while the panels are still in edit mode; the gallery
        // goes last, and only by being retired, as its own close hook may be what called this.
        endDrag();
        focus(std::nullopt);
        for (auto& panel : panels_) panel->setEditing(false);
        hideCatchers();
        retireGallery();
        logEvent("done editing the desktop's widgets");
    }
    if (editingChanged_) editingChanged_(on);
}

// Hides the gallery now and destroys it later from the main loop. Its hooks lead here (close calls
// setEditing), so destroying it at once would free the object whose code is still running.
// gallery_ is null from here on, which is what the other methods test.
void DesktopSurface::retireGallery() {
    if (!gallery_) return;
    gallery_->hide();
    retired_.push_back(std::move(gallery_));
    retireLater();
}

// The same for the toast, whose two callbacks, undo and close, both come through here while the
// toast is still on the stack.
void DesktopSurface::retireToast() {
    if (!toast_) return;
    toast_->hide();
    retiredToasts_.push_back(std::move(toast_));
    retireLater();
}

void DesktopSurface::retireLater() {
    // One idle callback empties both lists, so a second retirement before it runs needs no
    // callback of its own.
    if (retiring_ != 0) return;
    retiring_ = g_idle_add([](gpointer data) -> gboolean {
        auto& surface = *static_cast<DesktopSurface*>(data);
        // The source ends with this call, so its id is forgotten; otherwise later retirements
        // would wait for a callback that no longer exists.
        surface.retiring_ = 0;
        surface.retired_.clear();
        surface.retiredToasts_.clear();
        return G_SOURCE_REMOVE;
    }, this);
}

// The gallery on output, made anew (the catalog it lists changed, or there was none).
void DesktopSurface::showGallery(GdkMonitor* output) {
    retireGallery();
    WidgetGallery::Hooks hooks;
    hooks.close = [this] { setEditing(false); };
    hooks.widgetKey = [this](const GdkEventKey& key) { return editKey(key); };
    hooks.focusWidgets = [this](bool last) { return focusWidgets(last); };
    hooks.add = [this](const std::string& kind, toolkit::WidgetFamily family, std::optional<WidgetGallery::Point> dropped) {
        // A drop comes as a point across all the outputs, as addWidget expects; without one, the
        // place is left to the model.
        addWidget(kind, family, dropped ? std::optional<std::array<int, 2>>({dropped->x, dropped->y}) : std::nullopt);
    };
    // The wallpaper's click is heard once the gallery is shown: making a window of each output's size costs
    // the opening a frame, and nobody clicks before the gallery is there.
    hooks.shown = [this] {
        // Edit mode may have ended before the gallery was shown, and a gallery made anew in the
        // same edit mode finds the catchers already there.
        if (editing_ && catchers_.empty()) showCatchers();
    };
    galleryCatalog_ = desktop_.catalogReads();
    gallery_ = std::make_unique<WidgetGallery>(desktop_, output, previewStyle(output), std::move(hooks));
}

PictureStyle DesktopSurface::previewStyle(GdkMonitor* output) const {
    PictureStyle previews = style();
    // Previews are drawn at the pixel density of the output the gallery opens on; with no output,
    // at one pixel per point.
    previews.scale = output ? std::max(1, gdk_monitor_get_scale_factor(output)) : 1;
    return previews;
}

void DesktopSurface::hideCatchers() {
    for (GtkWidget* catcher : catchers_) gtk_widget_destroy(catcher);
    catchers_.clear();
}

// The wallpaper of each output, below the widgets, for the click that ends edit mode.
void DesktopSurface::showCatchers() {
    // Remembers the layout of outputs that these windows were made for, as their sizes are fixed
    // here.
    caughtOutputs_ = outputs_;
    for (std::size_t i = 0; i < monitors_.size() && i < outputs_.size(); ++i) {
        GtkWidget* catcher = makeFloatingWindow(FloatingRole::wallpaper, monitors_[i], 0, 0, outputs_[i][2], outputs_[i][3]);
        // An output for which no such window can be made is skipped; the click is then not heard
        // there.
        if (!catcher) continue;
        gtk_widget_add_events(catcher, GDK_BUTTON_PRESS_MASK);
        g_signal_connect(catcher, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cairo, gpointer) -> gboolean {
                             // SOURCE replaces the pixels with transparent ones. With the default
                             // operator, painting a fully transparent colour would leave whatever
                             // was there before.
                             cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
                             cairo_set_source_rgba(cairo, 0, 0, 0, 0);
                             cairo_paint(cairo);
                             return TRUE;
                         }),
                         nullptr);
        g_signal_connect(catcher, "button-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventButton*, gpointer data) -> gboolean {
                             // This goes on to destroy the catcher itself through hideCatchers, so
                             // nothing after it may use the widget.
                             static_cast<DesktopSurface*>(data)->setEditing(false);
                             return TRUE;
                         }),
                         this);
        gtk_widget_show_all(catcher);
        catchers_.push_back(catcher);
    }
}

// Where the output's top-left corner lies in the space shared by all outputs. Adding it turns an
// output's own points into shared ones, and subtracting it does the reverse. An unknown output
// gives 0, 0.
std::array<int, 2> DesktopSurface::outputOrigin(std::size_t output) const {
    GdkRectangle area{0, 0, 0, 0};
    if (output < monitors_.size()) gdk_monitor_get_geometry(monitors_[output], &area);
    return {area.x, area.y};
}

// The output under the box's middle, or the nearest one.
std::size_t DesktopSurface::outputUnder(int x, int y, int width, int height) const {
    const double middleX = x + width / 2.0, middleY = y + height / 2.0;
    std::size_t output = 0;
    double nearest = INFINITY;
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
        const auto& [left, top, w, h] = outputs_[i];
        // How far the middle lies outside the output on this axis, 0 when it is within. For an
        // output from 0 to 1920 and a middle at 2000, the three values are -2000, 0 and 80, so dx
        // is 80.
        const double dx = std::max({left - middleX, 0.0, middleX - (left + w)});
        const double dy = std::max({top - middleY, 0.0, middleY - (top + h)});
        // Strictly nearer, so on a tie, such as a middle right on the edge two outputs share, the
        // earlier output wins.
        if (const double distance = std::hypot(dx, dy); distance < nearest) {
            nearest = distance;
            output = i;
        }
    }
    return output;
}

// Finds where a box let go at shared point (x, y) would come to rest: it picks the output, turns
// the point into that output's own, and looks for a spot clear of the other boxes. The result is
// in the output's points. Nothing comes back without outputs or without a free spot.
std::optional<DesktopSurface::Landed> DesktopSurface::landing(const std::string& id, int x, int y, int width, int height) const {
    if (outputs_.empty()) return std::nullopt;
    const std::size_t output = outputUnder(x, y, width, height);
    const auto& [left, top, w, h] = outputs_[output];
    const auto landed = desktop::landing(w, h, othersOn(output, id), {x - left, y - top}, {width, height});
    if (!landed) return std::nullopt;
    return Landed{output, landed->x, landed->y};
}

void DesktopSurface::moveTo(Panel& shown, const Landed& landed) {
    // The widget keeps the anchor it had: the landing's top-left corner is turned into an offset
    // from that anchor, given the widget's and the output's sizes. landed.output must be a valid
    // index into outputs_.
    const auto anchor = shown.placement.place.anchor;
    const auto& output = outputs_[landed.output];
    const auto offset = desktop::offsetFor(anchor, {landed.x, landed.y}, {shown.width, shown.height}, output[2], output[3]);
    desktop::Place place{outputName(landed.output), anchor, static_cast<double>(offset.x), static_cast<double>(offset.y)};
    // The name is copied into the callback, which therefore does not depend on the panel still
    // being there when the edit is answered.
    keeper_.move(shown.id, place, [this, name = shown.name, landed](const desktop::Edit<std::string>& done) {
        if (done) announce(edittext::moved(name, landed.x, landed.y));
        else announce(done.reason());
    });
}

// A press on a widget in edit mode. Nothing is lifted yet: until the pointer has passed the
// threshold in dragMoved, this may still turn out to be a click.
void DesktopSurface::dragBegan(const std::string& id) {
    Panel* pressed = panel(id);
    if (!pressed || !editing_) return;
    pointerOutput_ = pressed->shownOn;
    // Ends a drag left without its release, so that its widget does not stay lifted.
    endDrag();
    drag_.emplace();
    drag_->id = id;
}

void DesktopSurface::endDrag() {
    if (!drag_) return;
    // Looked up by id, since the widget may have been removed during the drag.
    if (Panel* put = panel(drag_->id)) put->setLifted(false);
    // This also destroys the floating picture and the mark, which the drag owns.
    drag_.reset();
}

void DesktopSurface::dragMoved(const std::string& id, double x, double y) {
    if (!drag_ || drag_->id != id) return;
    Panel& dragged = *panel(id);
    if (!drag_->moving) {
        // Measured from the press, not from the last motion, so a slow drag adds up. Once past the
        // threshold the drag stays one, even if the pointer comes back.
        if (std::hypot(x - dragged.pressX, y - dragged.pressY) < dragThreshold) return;
        drag_->moving = true;
        // The picture paints straight from the panel through this bare pointer, so the drag must
        // end before the panel is destroyed.
        Panel* carried = &dragged;
        const int scale = std::max(1, gtk_widget_get_scale_factor(dragged.window));
        drag_->picture = std::make_unique<FloatingPicture>(FloatingRole::dragged, dragged.width, dragged.height,
                                                           [carried, scale](cairo_t* cairo) { carried->paintPicture(cairo, scale); });
        drag_->mark = std::make_unique<FloatingPicture>(FloatingRole::landing, dragged.width, dragged.height,
                                                        [width = dragged.width, height = dragged.height](cairo_t* cairo) { paintMark(cairo, width, height); });
        dragged.setLifted(true);
    }
    // The widget's window stays where it is while it is dragged: the pointer is told in its points.
    const auto origin = outputOrigin(dragged.shownOn);
    // The point that was grabbed stays under the pointer. On an output starting at 1920, a widget
    // at 100 pressed at 10 with the pointer now at 60 has its left edge at 1920 + 100 + 60 - 10 =
    // 2070.
    const int left = static_cast<int>(std::lround(origin[0] + dragged.left + x - dragged.pressX));
    const int top = static_cast<int>(std::lround(origin[1] + dragged.top + y - dragged.pressY));
    const auto landed = landing(id, left, top, dragged.width, dragged.height);
    // With no free spot the picture still follows the pointer, placed relative to the widget's own
    // output.
    const std::size_t over = landed ? landed->output : dragged.shownOn;
    const auto overOrigin = outputOrigin(over);
    drag_->picture->moveTo(monitors_[over], left - overOrigin[0], top - overOrigin[1]);
    if (landed) drag_->mark->moveTo(monitors_[landed->output], landed->x, landed->y);
    // Kept for dragEnded. It is empty when there is no spot, and letting go then leaves the widget
    // where it was.
    drag_->landed = landed;
}

void DesktopSurface::dragEnded(const std::string& id, double x, double y) {
    if (!drag_ || drag_->id != id) return;
    if (!drag_->moving) {
        // A click: the keyboard is on it.
        drag_.reset();
        focus(indexOf(id));
        return;
    }
    // The release may come at a point that no motion reported, so the landing is worked out once
    // more there.
    dragMoved(id, x, y);
    // Copied first, because endDrag destroys drag_ and the landing with it.
    const auto landed = drag_->landed;
    endDrag();
    if (Panel* dropped = panel(id); dropped && landed) moveTo(*dropped, *landed);
}

// Adds a widget in one of three ways: at the free spot nearest to a drop as landing gives it, on
// the drop's output with the place left to the model, or, without a drop, on the gallery's output.
// The outcome is announced either way.
void DesktopSurface::addWidget(const std::string& kind, toolkit::WidgetFamily family, std::optional<std::array<int, 2>> dropped) {
    const std::string name = nameOf(kind);
    const auto told = [this, name](const desktop::Edit<std::string>& done) {
        if (done) announce(edittext::added(name));
        else announce(done.reason());
    };
    if (dropped) {
        const auto size = toolkit::WidgetMetrics::size(family);
        // Rounded up, so that the whole box is never smaller than the widget: 155.2 points would
        // count as 156.
        const int width = static_cast<int>(std::ceil(size.width)), height = static_cast<int>(std::ceil(size.height));
        if (const auto landed = landing("", (*dropped)[0], (*dropped)[1], width, height)) {
            // Anchored at the top left, the landing's x and y serve as the offsets unchanged.
            const desktop::Place place{outputName(landed->output), desktop::Anchor::topLeft, static_cast<double>(landed->x), static_cast<double>(landed->y)};
            keeper_.add(kind, family, place.output, place, told);
        } else if (!outputs_.empty()) {
            // No spot is free where it was let go: the model looks for one on that output, and says why not.
            keeper_.add(kind, family, outputName(outputUnder((*dropped)[0], (*dropped)[1], width, height)), std::nullopt, told);
        }
        return;
    }
    // Stays empty when there is no gallery or its output is no longer among the monitors.
    std::string output;
    if (gallery_)
        for (std::size_t i = 0; i < monitors_.size(); ++i)
            if (monitors_[i] == gallery_->output()) output = outputName(i);
    keeper_.add(kind, family, output, std::nullopt, told);
}

void DesktopSurface::removeWidget(const std::string& id) {
    Panel* removed = panel(id);
    if (!removed) return;
    // The keyboard goes on to the next widget, or the one before.
    std::optional<std::string> next;
    // Chosen before the removal, while the index still holds, and kept as an id because later
    // panels move down by one. Of widgets A, B and C, removing B passes the keyboard to C, and
    // removing C passes it to B. A widget without the keyboard passes on nothing.
    if (const auto at = indexOf(id); at && focused_ == id) {
        if (*at + 1 < panels_.size()) next = panels_[*at + 1]->id;
        else if (*at > 0) next = panels_[*at - 1]->id;
    }
    const std::size_t output = removed->shownOn;
    keeper_.remove(id, [this, name = removed->name, next, output](const desktop::Edit<std::string>& done) {
        if (!done) return announce(done.reason());
        announce(edittext::removed(name));
        // Edit mode may have ended by now. If the next widget has gone too, indexOf finds nothing
        // and focus just clears.
        if (next && editing_) focus(indexOf(*next));
        // Only one toast is kept, so the one for an earlier removal makes way.
        retireToast();
        toast_ = std::make_unique<UndoToast>(output < monitors_.size() ? monitors_[output] : nullptr, edittext::removed(name), [this] { undoEdit(); },
                                             [this] { retireToast(); });
    });
}

void DesktopSurface::moveWidgetBy(const std::string& id, int dx, int dy) {
    Panel* moved = panel(id);
    if (!moved || outputs_.empty()) return;
    const auto& output = outputs_[std::min(moved->shownOn, outputs_.size() - 1)];
    const auto others = othersOn(moved->shownOn, id);
    // Step by step that way, past any widget in the way (and the room kept around it), as far as the output's edge.
    const int maxX = std::max(0, output[2] - moved->width), maxY = std::max(0, output[3] - moved->height);
    for (int x = moved->left, y = moved->top;;) {
        // The last step is cut short at the edge: from 95 with a step of 10 and a limit of 100,
        // the widget goes to 100.
        const int nextX = std::clamp(x + dx, 0, maxX), nextY = std::clamp(y + dy, 0, maxY);
        // Both the way out of the loop and the end of the search: a step that changes nothing
        // means the edge is reached with no free spot on the way, and the widget stays put.
        if (nextX == x && nextY == y) return;
        x = nextX;
        y = nextY;
        if (std::none_of(others.begin(), others.end(), [&](const desktop::LandingBox& other) {
                return desktop::closer({x, y}, {moved->width, moved->height}, {other.x, other.y}, {other.width, other.height}, desktop::arrangementGap);
            })) {
            moveTo(*moved, Landed{moved->shownOn, x, y});
            return;
        }
    }
}

void DesktopSurface::resizeWidget(const std::string& id, toolkit::WidgetFamily family) {
    Panel* resized = panel(id);
    if (!resized) return;
    keeper_.resize(id, family, [this, name = resized->name, family](const desktop::Edit<std::string>& done) {
        if (done) announce(edittext::resized(name, family));
        else announce(done.reason());
    });
}

// Told as what it did: a widget brought back, taken away or moved back.
void DesktopSurface::undoEdit() {
    retireToast();
    // A copy, unlike the reference taken below: the undo changes the model's list, and the two are
    // compared to find out what it did.
    const auto before = keeper_.model().widgets();
    keeper_.undo([this, before](const desktop::Edit<std::string>& done) {
        if (!done) return announce(edittext::nothingToUndo());
        const auto& after = keeper_.model().widgets();
        const auto find = [](const std::vector<desktop::WidgetInstance>& widgets, const std::string& id) {
            return std::find_if(widgets.begin(), widgets.end(), [&](const auto& widget) { return widget.id == id; });
        };
        // The passes run from the plainest change to the least, and the first difference found is
        // the only one announced. A widget brought back is in the new list but not in the old.
        for (const auto& widget : after)
            if (find(before, widget.id) == before.end()) return announce(edittext::broughtBack(nameOf(widget.kind)));
        for (const auto& widget : before)
            if (find(after, widget.id) == after.end()) return announce(edittext::removed(nameOf(widget.kind)));
        // Both lists hold the same ids by now, or a pass above would have returned, so find does
        // not come back empty here or in the last pass.
        for (const auto& widget : after)
            if (const auto was = find(before, widget.id); was->family != widget.family)
                return announce(edittext::resized(nameOf(widget.kind), widget.family));
        for (const auto& widget : after)
            if (find(before, widget.id)->place != widget.place)
                if (Panel* shown = panel(widget.id)) return announce(edittext::moved(shown->name, shown->left, shown->top));
    });
}

// The gallery holds the announcer, so text is spoken only while there is a gallery; otherwise it
// is just logged.
void DesktopSurface::announce(const std::string& text) {
    logEvent("told screen readers: " + text);
    if (gallery_) gallery_->announcer().announce(text);
}

// Handles a key the gallery passes on and tells whether it was used up; false leaves it to the
// gallery. Apart from undo, keys count only while a widget has the keyboard.
bool DesktopSurface::editKey(const GdkEventKey& key) {
    // The mask drops the lock keys, so Caps Lock or Num Lock does not count as a modifier.
    const guint modifiers = key.state & gtk_accelerator_get_default_mod_mask();
    const bool shift = (modifiers & GDK_SHIFT_MASK) != 0;
    // Tested before the focus, so undo works with no widget chosen. Shift or Caps Lock makes the
    // key a capital Z, hence both.
    if ((modifiers & GDK_CONTROL_MASK) != 0 && (key.keyval == GDK_KEY_z || key.keyval == GDK_KEY_Z)) {
        undoEdit();
        return true;
    }
    const auto at = focused_ ? indexOf(*focused_) : std::nullopt;
    if (!at) return false;
    const std::size_t index = *at;
    // A copy, since the calls below may clear or replace focused_.
    const std::string id = *focused_;
    const int step = shift ? 1 : keyStep;
    switch (key.keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_ISO_Left_Tab:
        if (shift || key.keyval == GDK_KEY_ISO_Left_Tab) {
            // Going back from the first widget leads to the gallery's search, and going on from
            // the last to what follows the widgets there. With three widgets, Tab at index 2 finds
            // 2 + 1 < 3 false and leaves. gallery_ must exist on both ways out.
            if (index > 0) focus(index - 1);
            else {
                focus(std::nullopt);
                gallery_->focusSearch();
            }
        } else if (index + 1 < panels_.size()) {
            focus(index + 1);
        } else {
            focus(std::nullopt);
            gallery_->focusAfterWidgets();
        }
        return true;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: moveWidgetBy(id, -step, 0); return true;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: moveWidgetBy(id, step, 0); return true;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up: moveWidgetBy(id, 0, -step); return true;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: moveWidgetBy(id, 0, step); return true;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
    case GDK_KEY_BackSpace: removeWidget(id); return true;
    case GDK_KEY_Menu: openMenu(id, true); return true;
    case GDK_KEY_F10:
        if (!shift) return false;
        openMenu(id, true);
        return true;
    // Enter and Space do nothing to a widget but are reported as used, so that they do not act on
    // the gallery while the keyboard is on a widget.
    default: return key.keyval == GDK_KEY_Return || key.keyval == GDK_KEY_KP_Enter || key.keyval == GDK_KEY_space;
    }
}

// Entered from the gallery: at the last widget when last is set, else at the first. False when
// there are no widgets to enter.
bool DesktopSurface::focusWidgets(bool last) {
    if (panels_.empty()) return false;
    focus(last ? panels_.size() - 1 : 0);
    return true;
}

// The widget's focus is a mark kept here, not GTK's own: the gallery's window goes on receiving
// the keys and hands them to editKey. No index, or one out of range, leaves no widget with the
// keyboard.
void DesktopSurface::focus(std::optional<std::size_t> index) {
    if (focused_)
        if (Panel* was = panel(*focused_)) was->setFocused(false);
    focused_.reset();
    if (!index || *index >= panels_.size()) return;
    Panel& now = *panels_[*index];
    focused_ = now.id;
    now.setFocused(true);
    logEvent("the keyboard is on widget " + now.id);
    // Said aloud because GTK's focus does not move to the widget, so screen readers would not hear
    // of it otherwise.
    announce(now.name);
}

void DesktopSurface::openMenu(const std::string& id, bool fromKeyboard) {
    Panel* shown = panel(id);
    if (!shown || !shown->window) return;
    // If the menu's item starts edit mode, the gallery opens on this widget's output.
    pointerOutput_ = shown->shownOn;
    GtkWidget* menu = gtk_menu_new();
    struct Item {
        std::string title;
        std::function<void()> chosen;
    };
    std::vector<Item> items;
    if (!editing_) items.push_back({edittext::editWidgets(), [this] { setEditing(true); }});
    // A kind the catalogue no longer lists has no families, so the menu then offers no sizes.
    for (const auto family : familiesOf(shown->placement.kind))
        if (family != shown->placement.family) items.push_back({edittext::sizeTitle(family), [this, id, family] { resizeWidget(id, family); }});
    items.push_back({edittext::removeWidget(), [this, id] { removeWidget(id); }});
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Removal is added last in each case, so the separator sets it apart from the rest.
        if (i + 1 == items.size()) gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
        GtkWidget* item = gtk_menu_item_new_with_label(items[i].title.c_str());
        // The action moves into the item's signal handler, which outlives the local list.
        onActivated(item, std::move(items[i].chosen));
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_widget_show_all(menu);
    // From the keyboard, the menu is the gallery's, which has the keyboard, pointing at the widget; from the
    // pointer, the widget's own.
    const bool ofGallery = fromKeyboard && gallery_;
    gtk_menu_attach_to_widget(GTK_MENU(menu), ofGallery ? gallery_->window() : shown->window, nullptr);
    // Gone once closed, after the item chosen has run.
    g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* closed, gpointer) {
                         // GTK closes the menu before it activates the chosen item, so destroying
                         // it right here would take the item's action with it.
                         g_idle_add([](gpointer data) -> gboolean {
                             gtk_widget_destroy(GTK_WIDGET(data));
                             return G_SOURCE_REMOVE;
                         }, closed);
                     }),
                     nullptr);
    // Where each item is, once it is shown, for whoever reads the log.
    g_signal_connect(menu, "map", G_CALLBACK(+[](GtkWidget* mapped, gpointer) {
                         gtk_container_foreach(GTK_CONTAINER(mapped), [](GtkWidget* item, gpointer shell) {
                             if (!GTK_IS_MENU_ITEM(item) || GTK_IS_SEPARATOR_MENU_ITEM(item)) return;
                             int x = 0, y = 0;
                             gtk_widget_translate_coordinates(item, GTK_WIDGET(shell), 0, 0, &x, &y);
                             GtkAllocation size;
                             gtk_widget_get_allocation(item, &size);
                             logEvent(std::string("the menu shows \"") + gtk_menu_item_get_label(GTK_MENU_ITEM(item)) + "\" at " + std::to_string(x) + ", " +
                                      std::to_string(y) + " (" + std::to_string(size.width) + " x " + std::to_string(size.height) + ")");
                         }, mapped);
                     }),
                     nullptr);
    // A copy that must be freed below, or null when no event is being handled.
    GdkEvent* trigger = gtk_get_current_event();
    if (ofGallery) {
        const auto origin = outputOrigin(shown->shownOn);
        const auto gallery = gallery_->origin();
        // The popup wants the rectangle in the gallery window's points: shared points less the
        // window's origin. A widget at 300 on an output starting at 1920, with the gallery at
        // 2000, is at 1920 + 300 - 2000 = 220.
        const GdkRectangle widget{origin[0] + shown->left - gallery.x, origin[1] + shown->top - gallery.y, shown->width, shown->height};
        gtk_menu_popup_at_rect(GTK_MENU(menu), gtk_widget_get_window(gallery_->window()), &widget, GDK_GRAVITY_CENTER, GDK_GRAVITY_NORTH_WEST,
                               trigger);
    } else if (fromKeyboard || !trigger) {
        // Without an event there is no pointer position to open at, so the menu opens at the
        // widget's middle.
        gtk_menu_popup_at_widget(GTK_MENU(menu), shown->window, GDK_GRAVITY_CENTER, GDK_GRAVITY_NORTH_WEST, trigger);
    } else {
        gtk_menu_popup_at_pointer(GTK_MENU(menu), trigger);
    }
    if (trigger) gdk_event_free(trigger);
    logEvent("the menu of widget " + id + " is open");
}

}  // namespace widgethost::serve
