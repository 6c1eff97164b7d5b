#include "Announcer.hpp"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

// The longest announcement, in characters: enough for any sentence a person listens to.
constexpr glong longestAnnouncement = 1000;

// A label one point square that draws nothing, for its accessible alone. (An object of no size at the
// window's corner would not be showing for ATK, and a screen reader may pass over what is not showing.)
struct NeskLiveLabel {
    GtkLabel parent;
};

struct NeskLiveLabelClass {
    GtkLabelClass parentClass;
};

struct NeskLiveLabelAccessible {
    GtkLabelAccessible parent;
};

struct NeskLiveLabelAccessibleClass {
    GtkLabelAccessibleClass parentClass;
};

GType nesk_live_label_get_type();
GType nesk_live_label_accessible_get_type();

G_DEFINE_TYPE(NeskLiveLabel, nesk_live_label, GTK_TYPE_LABEL)
G_DEFINE_TYPE(NeskLiveLabelAccessible, nesk_live_label_accessible, GTK_TYPE_LABEL_ACCESSIBLE)

void onePoint(GtkWidget*, gint* minimum, gint* natural) { *minimum = *natural = 1; }

void onePointFor(GtkWidget*, gint, gint* minimum, gint* natural) { *minimum = *natural = 1; }

void onePointWithBaseline(GtkWidget*, gint, gint* minimum, gint* natural, gint* minimumBaseline, gint* naturalBaseline) {
    *minimum = *natural = 1;
    if (minimumBaseline) *minimumBaseline = -1;
    if (naturalBaseline) *naturalBaseline = -1;
}

gboolean drawNothing(GtkWidget*, cairo_t*) { return FALSE; }

void nesk_live_label_init(NeskLiveLabel*) {}

void nesk_live_label_class_init(NeskLiveLabelClass* labelClass) {
    GtkWidgetClass* widgetClass = GTK_WIDGET_CLASS(labelClass);
    widgetClass->get_preferred_width = onePoint;
    widgetClass->get_preferred_height = onePoint;
    widgetClass->get_preferred_width_for_height = onePointFor;
    widgetClass->get_preferred_height_for_width = onePointFor;
    widgetClass->get_preferred_height_and_baseline_for_width = onePointWithBaseline;
    widgetClass->draw = drawNothing;
    gtk_widget_class_set_accessible_type(widgetClass, nesk_live_label_accessible_get_type());
}

void nesk_live_label_accessible_init(NeskLiveLabelAccessible*) {}

// The label's own attributes (the toolkit's name), and those of a polite, atomic live region: a screen
// reader says its new text whole when it is idle.
AtkAttributeSet* liveAttributes(AtkObject* accessible) {
    AtkAttributeSet* attributes = ATK_OBJECT_CLASS(nesk_live_label_accessible_parent_class)->get_attributes(accessible);
    for (const auto& [name, value] : {std::pair{"live", "polite"}, std::pair{"container-live", "polite"},
                                      std::pair{"atomic", "true"}, std::pair{"container-atomic", "true"}}) {
        auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
        attribute->name = g_strdup(name);
        attribute->value = g_strdup(value);
        attributes = g_slist_prepend(attributes, attribute);
    }
    return attributes;
}

void nesk_live_label_accessible_class_init(NeskLiveLabelAccessibleClass* accessibleClass) {
    ATK_OBJECT_CLASS(accessibleClass)->get_attributes = liveAttributes;
}

}  // namespace

namespace widgethost::serve {

Announcer::Announcer() : label_(GTK_WIDGET(g_object_new(nesk_live_label_get_type(), nullptr))) {
    g_object_ref_sink(label_);
    g_signal_connect(label_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) { static_cast<Announcer*>(self)->destroyed_ = true; }),
                     this);
}

Announcer::~Announcer() {
    g_signal_handlers_disconnect_by_data(label_, this);
    gtk_widget_destroy(label_);
    g_object_unref(label_);
}

void Announcer::announce(const std::string& text) {
    if (destroyed_) return;
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    gchar* said = g_utf8_substring(valid, 0, std::min(g_utf8_strlen(valid, -1), longestAnnouncement));
    g_free(valid);
    GtkLabel* label = GTK_LABEL(label_);
    if (said[0] == '\0') {
        g_free(said);
        return;
    }
    // GtkLabel says nothing of a text that does not change.
    if (std::strcmp(gtk_label_get_text(label), said) == 0) gtk_label_set_text(label, "");
    gtk_label_set_text(label, said);
    g_free(said);
}

}  // namespace widgethost::serve
