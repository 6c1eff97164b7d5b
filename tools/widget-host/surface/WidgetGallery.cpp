/*
 * Shows the widgets an extension offers as a searchable dialog of preview buttons, from which one
 * is added by a click or by dragging it out onto the desktop. build() makes the whole window
 * first, then asks the live desktop for each picture; the answers return to the main loop, where
 * previewDrawn() counts them down, and after the last one a painted frame triggers the log lines
 * and the shown hook. Whatever the user decides leaves through the hooks. Signal handlers hold
 * plain pointers to the gallery and its previews, so previews keep their addresses, while late
 * answers check the shared alive_ flag.
 */
#include "WidgetGallery.hpp"

#include "Announcer.hpp"
#include "ButtonAction.hpp"
#include "DesktopWindow.hpp"
#include "EditTexts.hpp"
#include "EventLog.hpp"
#include "RoundedPath.hpp"

#include "toolkit/metrics/WidgetMetrics.hpp"
#include "toolkit/view/EnvironmentNames.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace widgethost::serve {
namespace {

// Points between the gallery and its output's edges, at the least, and its largest size.
constexpr int galleryMargin = 32;
constexpr int largestWidth = 760;
constexpr int largestHeight = 600;
// The widgets it lists at most, whatever the extension offers, and the characters of a name or three lines
// of a description shown (the rest ellipsized).
constexpr std::size_t maxListed = 64;
constexpr int maxNameCharacters = 64;
constexpr long maxDescriptionCharacters = 400;

// The preview's corner radius of 22 is also the one paintPlaceholder draws with, so that the focus
// ring follows the placeholder's corners: change them together.
std::string css() {
    return ".nesk-gallery { background-color: #F2F2F5; color: #1C1C1E; border-radius: 18px; padding: 20px; }\n"
           ".nesk-gallery.dark { background-color: #232326; color: #F2F2F5; }\n"
           ".nesk-gallery * { font-family: \"Inter\"; }\n"
           ".nesk-gallery .title { font-size: 20px; font-weight: bold; }\n"
           ".nesk-gallery .name { font-size: 15px; font-weight: bold; }\n"
           ".nesk-gallery .description { font-size: 13px; opacity: 0.7; }\n"
           ".nesk-gallery scrolledwindow, .nesk-gallery viewport { background-color: transparent; border: none; }\n"
           ".nesk-gallery .preview { padding: 0; border: none; box-shadow: none; background-image: none; background-color: transparent; "
           "border-radius: 22px; }\n"
           ".nesk-gallery .preview:focus { box-shadow: 0 0 0 3px #0A84FF; }\n";
}

// The point (x, y) of an event's window in its toplevel window's points.
void inToplevel(GdkWindow* window, double& x, double& y) {
    // An event's coordinates are relative to the GDK window that got it, which may be a child.
    // Each step up adds that child's offset: (5, 5) in a child at (20, 50) becomes (25, 55).
    GdkWindow* top = gdk_window_get_toplevel(window);
    while (window && window != top) {
        gdk_window_coords_to_parent(window, x, y, &x, &y);
        window = gdk_window_get_effective_parent(window);
    }
}

// text, or its first characters and an ellipsis when it is longer than that: what a label lays out stays short
// whatever the extension says.
std::string clipped(const std::string& text, long characters) {
    // The counting and cutting below assume valid UTF-8, and this text comes from the extension;
    // invalid bytes are replaced first.
    gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    std::string result = valid;
    // Counted in characters, not bytes, so the cut cannot fall inside one. With a limit of 64, a
    // text of 65 becomes 64 and the ellipsis.
    if (g_utf8_strlen(valid, -1) > characters) {
        gchar* start = g_utf8_substring(valid, 0, characters);
        result = std::string(start) + "\u2026";
        g_free(start);
    }
    g_free(valid);
    return result;
}

// A PNG held in memory, read by Cairo.
struct PngReading {
    // Borrowed: the string must outlive the reading, which pictureOf finishes before it returns.
    const std::string* png;
    std::size_t offset = 0;
};

// Gives a surface the caller must destroy, or null when the bytes are no readable PNG.
cairo_surface_t* pictureOf(const std::string& png, double scale) {
    PngReading reading{&png};
    cairo_surface_t* picture = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) -> cairo_status_t {
            auto& read = *static_cast<PngReading*>(closure);
            // Cairo wants exactly length bytes, so a PNG that ends early is an error, not a short
            // read.
            if (read.png->size() - read.offset < length) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(data, read.png->data() + read.offset, length);
            read.offset += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reading);
    if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
        // Cairo returns a surface object even on failure, so it is released here as well.
        cairo_surface_destroy(picture);
        return nullptr;
    }
    // Makes the picture's size count in points: 320 pixels at scale 2 are painted 160 wide.
    cairo_surface_set_device_scale(picture, scale, scale);
    return picture;
}

// What a preview shows until the extension has given it, or when it does not: the placeholder's grey.
void paintPlaceholder(cairo_t* cairo, double width, double height, bool dark) {
    roundedRectangle(cairo, 0, 0, width, height, 22);
    if (dark) cairo_set_source_rgb(cairo, 0.23, 0.23, 0.24);
    else cairo_set_source_rgb(cairo, 0.86, 0.86, 0.88);
    cairo_fill(cairo);
}

}  // namespace

// One widget in one family: its button, the picture drawn on it, and a drag under way from it.
struct WidgetGallery::Preview {
    // The gallery owns its previews, so this reference holds for as long as the preview does.
    WidgetGallery& gallery;
    std::string kind;
    toolkit::WidgetFamily family;
    int width, height;  // points
    // Both widgets belong to the window's tree and are destroyed with it, not by this struct.
    GtkWidget* button = nullptr;
    GtkWidget* area = nullptr;
    // Owned; null until a readable picture has come, and paint() goes by that.
    cairo_surface_t* picture = nullptr;
    // True from the first answer on, even one without a picture.
    bool given = false;
    // Set from the primary button's press to its release; moves without it are ignored.
    std::optional<std::array<double, 2>> pressedAt;  // in the gallery's points
    std::array<double, 2> pressedIn{0, 0};           // in the picture's
    // Exists only from the moment the pointer has gone far enough until the release.
    std::unique_ptr<FloatingPicture> dragged;
    bool wasDragged = false;  // the release that ends a drag is no click

    Preview(WidgetGallery& owner, std::string widgetKind, toolkit::WidgetFamily shownFamily, int shownWidth, int shownHeight)
        : gallery(owner), kind(std::move(widgetKind)), family(shownFamily), width(shownWidth), height(shownHeight) {}
    // Not copyable: the signal handlers hold this object's address, and the surface has one owner.
    Preview(const Preview&) = delete;
    Preview& operator=(const Preview&) = delete;

    ~Preview() {
        if (picture) cairo_surface_destroy(picture);
    }

    // Draws both the button's area and the picture a drag carries, each from its own (0, 0).
    void paint(cairo_t* cairo) const {
        if (picture) {
            cairo_set_source_surface(cairo, picture, 0, 0);
            cairo_paint(cairo);
        } else {
            paintPlaceholder(cairo, width, height, gallery.style_.scheme == toolkit::ColorScheme::dark);
        }
    }

    // The pointer at (x, y) of the gallery, pressed on this preview.
    void moved(double x, double y) {
        if (!pressedAt) return;
        // Pressed at (100, 100), a move to (103, 104) is 5 points and still a click; (106, 100) is
        // 6 and starts the drag. Once started, the distance no longer matters, so coming back near
        // the press does not end it.
        if (!dragged && std::hypot(x - (*pressedAt)[0], y - (*pressedAt)[1]) < dragThreshold) return;
        if (!dragged) {
            dragged = std::make_unique<FloatingPicture>(FloatingRole::dragged, width, height, [this](cairo_t* cairo) { paint(cairo); });
            wasDragged = true;
        }
        // On the gallery's output, from its top-left corner.
        dragged->moveTo(gallery.output_, static_cast<int>(std::lround(gallery.left_ + x - pressedIn[0])),
                        static_cast<int>(std::lround(gallery.top_ + y - pressedIn[1])));
    }

    // Where the picture's top-left corner is, in the outputs' layout, with the pointer at (x, y) of the gallery.
    Point dropPoint(double x, double y) const {
        // Subtracting the grip keeps the picture where it was seen under the pointer: with the
        // gallery at (580, 240), the pointer at (-50, 100) and the grip at (10, 20), the corner is
        // (520, 320).
        const Point origin = gallery.origin();
        return Point{static_cast<int>(std::lround(origin.x + x - pressedIn[0])), static_cast<int>(std::lround(origin.y + y - pressedIn[1]))};
    }

    void released(double x, double y) {
        if (!pressedAt) return;
        // The press is over whatever happens next. Without a drag the function ends below, and
        // adding is left to the button's click.
        pressedAt.reset();
        if (!dragged) return;
        // The carried picture goes before the hook puts a widget in its place. wasDragged stays
        // set, for the click handler to read.
        dragged.reset();
        // Dropped outside the gallery: added there. Back on the gallery, it is put down.
        const bool inside = x >= 0 && y >= 0 && x < gallery.width_ && y < gallery.height_;
        if (!inside) gallery.hooks_.add(kind, family, dropPoint(x, y));
    }
};

// The announcer exists before build(), which packs its widget into the window, and alive_ before
// the requests that copy it.
WidgetGallery::WidgetGallery(LiveDesktop& desktop, GdkMonitor* output, const PictureStyle& style, Hooks hooks)
    : desktop_(desktop), output_(output), style_(style), hooks_(std::move(hooks)), css_(gtk_css_provider_new()),
      announcer_(std::make_unique<Announcer>()), alive_(std::make_shared<bool>(true)) {
    gtk_css_provider_load_from_data(css_, css().c_str(), -1, nullptr);
    build();
}

WidgetGallery::~WidgetGallery() {
    *alive_ = false;
    // A frame still awaited must not call back into a destroyed gallery, and the clock is reached
    // through the window, so this comes before the window goes.
    if (afterPaint_ != 0) g_signal_handler_disconnect(gtk_widget_get_frame_clock(window_), afterPaint_);
    previews_.clear();
    if (window_) {
        // The provider was added to the screen, not to the window, so destroying the window alone
        // would leave its rules in force.
        gtk_style_context_remove_provider_for_screen(gtk_widget_get_screen(window_), GTK_STYLE_PROVIDER(css_));
        gtk_widget_destroy(window_);
    }
    g_object_unref(css_);
}

// Lays the window out from top to bottom, fills the list, shows everything and only then asks for
// pictures, so that the gallery opens at once with placeholders.
void WidgetGallery::build() {
    GdkRectangle area{0, 0, 1280, 720};
    if (output_) gdk_monitor_get_geometry(output_, &area);
    // On a 1920 x 1080 output this gives 760 x 600 at (580, 240). At 700 wide it gives 700 - 64 =
    // 636; at 300 the floor of 320 wins and left_ is held at 0.
    width_ = std::max(320, std::min(largestWidth, area.width - 2 * galleryMargin));
    height_ = std::max(240, std::min(largestHeight, area.height - 2 * galleryMargin));
    // Relative to the output's corner; origin() adds the output's own place in the layout.
    left_ = std::max(0, (area.width - width_) / 2);
    top_ = std::max(0, (area.height - height_) / 2);
    window_ = makeFloatingWindow(FloatingRole::dialog, output_, left_, top_, width_, height_);
    gtk_window_set_title(GTK_WINDOW(window_), edittext::gallery().c_str());
    AtkObject* dialog = gtk_widget_get_accessible(window_);
    atk_object_set_role(dialog, ATK_ROLE_DIALOG);
    atk_object_set_name(dialog, edittext::gallery().c_str());

    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    GtkStyleContext* context = gtk_widget_get_style_context(content);
    gtk_style_context_add_class(context, "nesk-gallery");
    // The class picks the darker rules of the style sheet; paint() chooses the placeholder's grey
    // by the same scheme.
    if (style_.scheme == toolkit::ColorScheme::dark) gtk_style_context_add_class(context, "dark");
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window_), GTK_STYLE_PROVIDER(css_), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    GtkWidget* title = gtk_label_new(edittext::gallery().c_str());
    gtk_style_context_add_class(gtk_widget_get_style_context(title), "title");
    gtk_label_set_xalign(GTK_LABEL(title), 0);
    gtk_box_pack_start(GTK_BOX(content), title, FALSE, FALSE, 0);

    search_ = gtk_search_entry_new();
    gtk_entry_set_placeholder_text(GTK_ENTRY(search_), edittext::searchWidgets().c_str());
    atk_object_set_name(gtk_widget_get_accessible(search_), edittext::searchWidgets().c_str());
    // GTK sends this signal after a short pause in typing, so the rows are not filtered anew for
    // every key.
    g_signal_connect(search_, "search-changed", G_CALLBACK(+[](GtkSearchEntry*, gpointer data) { static_cast<WidgetGallery*>(data)->filter(); }), this);
    gtk_box_pack_start(GTK_BOX(content), search_, FALSE, FALSE, 0);

    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_widget_set_vexpand(scrolled, TRUE);
    list_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 20);
    gtk_container_add(GTK_CONTAINER(scrolled), list_);
    gtk_box_pack_start(GTK_BOX(content), scrolled, TRUE, TRUE, 0);

    // With no answer about what is offered the gallery still opens, with an empty list.
    const auto offered = desktop_.offered().value_or(std::vector<widgetkit::wire::WidgetMember>{});
    if (offered.size() > maxListed)
        logEvent("the extension offers " + std::to_string(offered.size()) + " widgets: the gallery lists the first " + std::to_string(maxListed));
    std::size_t asked = 0;
    for (const auto& member : offered) {
        if (rows_.size() == maxListed) break;
        GtkWidget* row = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
        AtkObject* panel = gtk_widget_get_accessible(row);
        atk_object_set_role(panel, ATK_ROLE_PANEL);
        // The clipped texts serve the labels and the accessible names alike; the search keeps the
        // full ones, further down.
        const std::string displayName = clipped(member.displayName, maxNameCharacters);
        const std::string describing = clipped(member.description, maxDescriptionCharacters);
        atk_object_set_name(panel, displayName.c_str());
        atk_object_set_description(panel, describing.c_str());
        GtkWidget* name = gtk_label_new(displayName.c_str());
        gtk_style_context_add_class(gtk_widget_get_style_context(name), "name");
        gtk_label_set_xalign(GTK_LABEL(name), 0);
        gtk_label_set_ellipsize(GTK_LABEL(name), PANGO_ELLIPSIZE_END);
        gtk_label_set_max_width_chars(GTK_LABEL(name), maxNameCharacters);
        GtkWidget* description = gtk_label_new(describing.c_str());
        gtk_style_context_add_class(gtk_widget_get_style_context(description), "description");
        gtk_label_set_xalign(GTK_LABEL(description), 0);
        gtk_label_set_line_wrap(GTK_LABEL(description), TRUE);
        // The limit on lines takes effect only on a label that both wraps and ellipsizes, hence
        // the calls around it.
        gtk_label_set_lines(GTK_LABEL(description), 3);
        gtk_label_set_ellipsize(GTK_LABEL(description), PANGO_ELLIPSIZE_END);
        gtk_box_pack_start(GTK_BOX(row), name, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(row), description, FALSE, FALSE, 0);
        // The previews side by side, on as many lines as the gallery's width needs.
        GtkWidget* families = gtk_flow_box_new();
        // The box only arranges the buttons; a selection of its own would compete with their
        // clicks.
        gtk_flow_box_set_selection_mode(GTK_FLOW_BOX(families), GTK_SELECTION_NONE);
        gtk_flow_box_set_column_spacing(GTK_FLOW_BOX(families), 16);
        gtk_flow_box_set_row_spacing(GTK_FLOW_BOX(families), 16);
        gtk_flow_box_set_max_children_per_line(GTK_FLOW_BOX(families), 8);
        gtk_widget_set_margin_top(families, 8);
        for (const auto family : member.families) {
            // A size can be fractional; it is rounded up so that the last part of a point is not
            // cut off.
            const auto size = toolkit::WidgetMetrics::size(family);
            auto preview = std::make_unique<Preview>(*this, member.kind, family, static_cast<int>(std::ceil(size.width)),
                                                     static_cast<int>(std::ceil(size.height)));
            // Refers to the object on the heap, not to the pointer: it stays valid when the
            // pointer moves into previews_ below and when that vector grows.
            Preview& shown = *preview;
            shown.button = gtk_button_new();
            gtk_style_context_add_class(gtk_widget_get_style_context(shown.button), "preview");
            gtk_button_set_relief(GTK_BUTTON(shown.button), GTK_RELIEF_NONE);
            // A click adds; it does not move the keyboard there (nor scroll the list to it).
            gtk_widget_set_focus_on_click(shown.button, FALSE);
            // An icon-like button has no text, so the same sentence names it for screen readers
            // and in its tooltip.
            const std::string label = edittext::addWidget(displayName, family);
            AtkObject* accessible = gtk_widget_get_accessible(shown.button);
            atk_object_set_role(accessible, ATK_ROLE_PUSH_BUTTON);
            atk_object_set_name(accessible, label.c_str());
            gtk_widget_set_tooltip_text(shown.button, label.c_str());
            shown.area = gtk_drawing_area_new();
            gtk_widget_set_size_request(shown.area, shown.width, shown.height);
            g_signal_connect(shown.area, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cairo, gpointer data) -> gboolean {
                                 auto& drawn = *static_cast<Preview*>(data);
                                 drawn.paint(cairo);
                                 return TRUE;
                             }),
                             &shown);
            gtk_container_add(GTK_CONTAINER(shown.button), shown.area);
            onClicked(shown.button, [&shown] {
                // Reads the flag and clears it in one step: the click that ends a drag is
                // swallowed once, and the next one adds again.
                if (std::exchange(shown.wasDragged, false)) return;
                // No point is given for a click, unlike a drop, so the place is left to the hook.
                shown.gallery.hooks_.add(shown.kind, shown.family, std::nullopt);
            });
            // A drag out of the gallery: the pointer's moves while pressed on the preview, which keeps it.
            gtk_widget_add_events(shown.button, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON1_MOTION_MASK);
            // The handlers for press, motion and release return FALSE, so that the button still
            // sees the events and makes its click of them. After a press the pointer's events keep
            // coming to it until the release, even from outside the window.
            g_signal_connect(shown.button, "button-press-event", G_CALLBACK((+[](GtkWidget* button, GdkEventButton* event, gpointer data) -> gboolean {
                                 auto& pressed = *static_cast<Preview*>(data);
                                 // A double click also sends events of other types with the same
                                 // button; only the plain press starts anew.
                                 if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) return FALSE;
                                 double x = event->x, y = event->y;
                                 inToplevel(event->window, x, y);
                                 pressed.pressedAt = std::array<double, 2>{x, y};
                                 int inX = 0, inY = 0;
                                 // Where the picture's corner lies in the toplevel, scrolling
                                 // included: a press at (150, 200) on an area at (140, 180) has
                                 // its grip at (10, 20).
                                 gtk_widget_translate_coordinates(pressed.area, gtk_widget_get_toplevel(button), 0, 0, &inX, &inY);
                                 pressed.pressedIn = {x - inX, y - inY};
                                 // A drag may end without any click to clear the flag; left set,
                                 // it would swallow the next real one.
                                 pressed.wasDragged = false;
                                 return FALSE;
                             })),
                             &shown);
            g_signal_connect(shown.button, "motion-notify-event", G_CALLBACK((+[](GtkWidget*, GdkEventMotion* event, gpointer data) -> gboolean {
                                 double x = event->x, y = event->y;
                                 inToplevel(event->window, x, y);
                                 static_cast<Preview*>(data)->moved(x, y);
                                 return FALSE;
                             })),
                             &shown);
            g_signal_connect(shown.button, "button-release-event", G_CALLBACK((+[](GtkWidget*, GdkEventButton* event, gpointer data) -> gboolean {
                                 if (event->button != GDK_BUTTON_PRIMARY) return FALSE;
                                 double x = event->x, y = event->y;
                                 // Needed as in the press handler, so that released() can compare
                                 // the point with the gallery's own width and height.
                                 inToplevel(event->window, x, y);
                                 static_cast<Preview*>(data)->released(x, y);
                                 return FALSE;
                             })),
                             &shown);
            // The flow box wraps each button in a child of its own, which is the parent fetched
            // next.
            gtk_flow_box_insert(GTK_FLOW_BOX(families), shown.button, -1);
            // The button takes the keyboard, not the box's place around it.
            GtkWidget* place = gtk_widget_get_parent(shown.button);
            gtk_widget_set_can_focus(place, FALSE);
            // Kept at its natural size in the corner of its cell, so that a small family is not
            // stretched to the height of a larger one beside it.
            gtk_widget_set_halign(place, GTK_ALIGN_START);
            gtk_widget_set_valign(place, GTK_ALIGN_START);
            // The gallery takes ownership here. The list must not lose entries afterwards, for the
            // handlers and the pending answers point at them.
            previews_.push_back(std::move(preview));
            ++asked;
        }
        gtk_box_pack_start(GTK_BOX(row), families, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(list_), row, FALSE, FALSE, 0);
        // The full texts, so that a word past the clipped part is still found. The newline between
        // them keeps a search from matching across the end of the name and the start of the
        // description.
        rows_.emplace_back(row, member.displayName + "\n" + member.description);
    }

    GtkWidget* bottom = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_box_pack_start(GTK_BOX(bottom), announcer_->widget(), TRUE, TRUE, 0);
    doneButton_ = gtk_button_new_with_label(edittext::done().c_str());
    onClicked(doneButton_, [this] { hooks_.close(); });
    gtk_box_pack_end(GTK_BOX(bottom), doneButton_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content), bottom, FALSE, FALSE, 0);

    gtk_container_add(GTK_CONTAINER(window_), content);
    // Connected on the window, this sees a key before GTK's default handling passes it to the
    // focused widget; a true result stops it there.
    g_signal_connect(window_, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer data) -> gboolean {
                         return static_cast<WidgetGallery*>(data)->key(*event);
                     }),
                     this);
    gtk_widget_show_all(window_);
    gtk_widget_grab_focus(search_);
    logEvent("showing the widget gallery (" + std::to_string(rows_.size()) + " widgets, " + std::to_string(asked) + " previews)");

    // The previews, each as soon as the extension gives it: those it gave before at once.
    waiting_ = previews_.size();
    // No answer will come to trigger it, so an empty gallery reports itself here.
    if (previews_.empty()) tellOnceShown();
    // In the style asked for ahead (PreviewWarmer), at the output's scale, so that those drawn are kept ones.
    const PictureStyle asking = style_;
    for (auto& preview : previews_) {
        Preview* shown = preview.get();
        // The callback may run on another thread, so it only packs up what it needs; this is not
        // dereferenced until the loop's turn. The answer is copied, as the reference may not
        // outlast the call.
        desktop_.preview(shown->kind, shown->family, asking, [this, shown, alive = alive_](const LiveDesktop::Preview& drawn) {
            // From the desktop's worker, or from this call: on the loop either way.
            struct Given {
                WidgetGallery* gallery;
                Preview* preview;
                std::shared_ptr<bool> alive;
                LiveDesktop::Preview drawn;
            };
            // Called on the thread that runs the loop, this may run the function at once, inside
            // the loop over the previews. That is why waiting_ holds the full count before the
            // first request: with three kept previews it goes 3, 2, 1, 0 and reports only at the
            // end.
            g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, [](gpointer data) -> gboolean {
                auto& given = *static_cast<Given*>(data);
                // The flag is read here, on the loop, and before the two pointers beside it: once
                // it is false, both are dangling.
                if (*given.alive) given.gallery->previewDrawn(*given.preview, given.drawn);
                return G_SOURCE_REMOVE;
            }, new Given{this, shown, alive, drawn}, [](gpointer data) { delete static_cast<Given*>(data); });
        });
    }
}

void WidgetGallery::previewDrawn(Preview& preview, const LiveDesktop::Preview& drawn) {
    // A second answer for the same preview would take waiting_ down twice and, as it is unsigned
    // or not, end the count too early.
    if (preview.given) return;
    preview.given = true;
    --waiting_;
    // An empty or unreadable PNG leaves picture null, and the area goes on showing the grey.
    if (!drawn.png.empty()) preview.picture = pictureOf(drawn.png, style_.scale);
    // Counted, and said once every preview is shown (the live desktop has said why the first was not
    // drawn): an extension offering hundreds would flood the log. Of those with no picture at all, the first
    // is said here.
    if (!preview.picture || drawn.outcome == LiveDesktop::Preview::Outcome::placeholder) ++placeholders_;
    // The exchange runs only when there is no picture, so a good preview does not use up the one
    // message.
    if (!preview.picture && !std::exchange(toldUnpictured_, true))
        logEvent("the gallery's preview of " + preview.kind + " (" + std::string(toolkit::shortName(preview.family)) +
                 ") shows the placeholder: " + (drawn.reason.empty() ? "its picture cannot be read" : drawn.reason));
    gtk_widget_queue_draw(preview.area);
    if (waiting_ == 0) tellOnceShown();
}

// The frame that shows the last preview is said, once it is painted: one is asked for, should the last
// previews lie out of sight, where they are drawn only once scrolled to.
void WidgetGallery::tellOnceShown() {
    // Allows one pending handler at a time, and none once the report has been made.
    if (toldEvery_ || afterPaint_ != 0) return;
    // The clock is there only while the window is realized; without one nothing is scheduled.
    if (GdkFrameClock* clock = gtk_widget_get_frame_clock(window_)) {
        afterPaint_ = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                                           static_cast<WidgetGallery*>(data)->paintedOnce();
                                       }),
                                       this);
        gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
    }
}

// Once every preview is given and painted, the log says where each is shown.
void WidgetGallery::paintedOnce() {
    if (toldEvery_) return;
    toldEvery_ = true;
    // Makes the handler one-shot: the clock would otherwise call it after every later frame. The
    // zero tells the destructor that nothing is left to disconnect.
    g_signal_handler_disconnect(gtk_widget_get_frame_clock(window_), afterPaint_);
    afterPaint_ = 0;
    const Point at = origin();
    // Where the first ones are (not every one of a crowd the extension offers: the log would be flooded).
    constexpr std::size_t placesTold = 24;
    for (std::size_t i = 0; i < previews_.size() && i < placesTold; ++i) {
        const auto& preview = previews_[i];
        int x = 0, y = 0;
        // Relative to the window, so adding origin() gives a place in the layout of all outputs.
        gtk_widget_translate_coordinates(preview->area, window_, 0, 0, &x, &y);
        logEvent("the gallery shows " + preview->kind + " (" + std::string(toolkit::shortName(preview->family)) + ") at " +
                 std::to_string(at.x + x) + ", " + std::to_string(at.y + y));
    }
    if (placeholders_ > 0)
        logEvent(std::to_string(placeholders_) + " of the gallery's " + std::to_string(previews_.size()) + " previews show the placeholder look");
    logEvent("the gallery shows every preview");
    // The one hook that may be left unset; the others are called without a test and must be there.
    if (hooks_.shown) hooks_.shown();
}

// Hides the rows that do not contain the search text, in name or description; an empty search
// shows them all. Hidden rows keep their previews, which are still awaited and counted.
void WidgetGallery::filter() {
    // Matched without regard to case, in the text's normal form.
    const auto folded = [](const std::string& text) {
        // Lets an accented letter match whether it was written as one character or as a letter and
        // a combining mark. Invalid UTF-8 gives null, taken as empty below, so such a row shows
        // only for an empty search.
        gchar* normal = g_utf8_normalize(text.c_str(), -1, G_NORMALIZE_ALL);
        gchar* fold = g_utf8_casefold(normal ? normal : "", -1);
        std::string result = fold;
        g_free(fold);
        g_free(normal);
        return result;
    };
    const std::string wanted = folded(gtk_entry_get_text(GTK_ENTRY(search_)));
    std::size_t kept = 0;
    for (const auto& [row, text] : rows_) {
        const bool keep = wanted.empty() || folded(text).find(wanted) != std::string::npos;
        gtk_widget_set_visible(row, keep);
        // The bool adds 1 for each row kept.
        kept += keep;
    }
    logEvent("the gallery keeps " + std::to_string(kept) + " of " + std::to_string(rows_.size()) + " widgets for \"" + wanted.substr(0, 64) + "\"");
}

// Returns true when the key is dealt with and GTK must not handle it as well. Escape comes first,
// so it closes the gallery before the hook for the desktop's widgets can take it; Tab comes last
// and treats those widgets as a stop between the search field and the rest.
bool WidgetGallery::key(const GdkEventKey& event) {
    // Leaves out Caps Lock, Num Lock and the like, which are also reported in state.
    const guint modifiers = event.state & gtk_accelerator_get_default_mod_mask();
    if (event.keyval == GDK_KEY_Escape) {
        hooks_.close();
        return true;
    }
    if (hooks_.widgetKey(event)) return true;
    const bool tab = event.keyval == GDK_KEY_Tab || event.keyval == GDK_KEY_ISO_Left_Tab || event.keyval == GDK_KEY_KP_Tab;
    if (!tab) return false;
    // Shift+Tab commonly arrives as its own key symbol, so either sign counts as going back.
    const bool back = (modifiers & GDK_SHIFT_MASK) != 0 || event.keyval == GDK_KEY_ISO_Left_Tab;
    GtkWidget* before = gtk_window_get_focus(GTK_WINDOW(window_));
    // The desktop's widgets come right after the search field.
    if (!back && before == search_ && hooks_.focusWidgets(false)) {
        // The keyboard is now on the desktop's widgets, so nothing in the gallery should look
        // focused. When the hook returns false, Tab goes on as usual instead.
        gtk_window_set_focus(GTK_WINDOW(window_), nullptr);
        return true;
    }
    if (back) {
        // GTK's own move is made by hand, to see where it lands. Landing on the search field from
        // elsewhere means the widgets between were passed over, so they are offered the keyboard;
        // if they decline, the search field keeps it.
        g_signal_emit_by_name(window_, "move-focus", GTK_DIR_TAB_BACKWARD);
        if (gtk_window_get_focus(GTK_WINDOW(window_)) == search_ && before != search_ && hooks_.focusWidgets(true))
            gtk_window_set_focus(GTK_WINDOW(window_), nullptr);
        return true;
    }
    return false;
}

WidgetGallery::Point WidgetGallery::origin() const {
    // Without an output the result is just left_ and top_.
    GdkRectangle area{0, 0, 0, 0};
    if (output_) gdk_monitor_get_geometry(output_, &area);
    return Point{area.x + left_, area.y + top_};
}

void WidgetGallery::hide() {
    // A picture being dragged is a window of its own and would stay on the screen after the
    // gallery is hidden.
    for (auto& preview : previews_) preview->dragged.reset();
    gtk_widget_hide(window_);
}

void WidgetGallery::focusSearch() { gtk_widget_grab_focus(search_); }

// Takes the keyboard back when it leaves the desktop's widgets going forward: from the search
// field one step on. The signal moves the focus without passing through key(), which would send it
// to the widgets again.
void WidgetGallery::focusAfterWidgets() {
    gtk_widget_grab_focus(search_);
    g_signal_emit_by_name(window_, "move-focus", GTK_DIR_TAB_FORWARD);
}

}  // namespace widgethost::serve
