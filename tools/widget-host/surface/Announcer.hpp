#pragma once

#include <string>

typedef struct _GtkWidget GtkWidget;

namespace widgethost::serve {

// Tells screen readers what has just changed, as a live region does: a label, one point square and never
// drawn, whose accessible says it is a polite, atomic live region (the object attributes live and
// container-live "polite", atomic and container-atomic "true") and whose text becomes each announcement,
// which AT-SPI sends as object:text-changed events. ATK has no call of its own for an announcement.
// The label is the caller's to pack in a shown window; it lives as long as the announcer, which destroys
// it on its end, wherever it is packed.
class Announcer {
public:
    Announcer();
    ~Announcer();

    GtkWidget* widget() const { return label_; }

    // Says text: the label's text becomes it, made UTF-8 and cut to its first 1,000 characters. The same
    // text twice is said twice: the label is emptied first, so that each announcement is the old text's
    // deletion and the new text's insertion. Empty text says nothing. Once the label has been destroyed
    // (with its window), nothing is said.
    void announce(const std::string& text);

    Announcer(const Announcer&) = delete;
    Announcer& operator=(const Announcer&) = delete;

private:
    GtkWidget* label_;
    bool destroyed_ = false;
};

}  // namespace widgethost::serve
