#pragma once

#include <chrono>
#include <functional>
#include <string>

typedef struct _GdkMonitor GdkMonitor;
typedef struct _GtkCssProvider GtkCssProvider;
typedef struct _GtkWidget GtkWidget;

namespace widgethost::serve {

// A short notice at the bottom of an output that a widget was removed, with "Undo", which takes the
// removal back: over the windows, taking no keyboard, for shownFor, after which it hides itself.
class UndoToast {
public:
    static constexpr std::chrono::seconds shownFor{6};

    // undo: when "Undo" is pressed; over: once it has hidden itself (it may be destroyed then).
    UndoToast(GdkMonitor* output, const std::string& text, std::function<void()> undo, std::function<void()> over);
    ~UndoToast();

    void hide();

    UndoToast(const UndoToast&) = delete;
    UndoToast& operator=(const UndoToast&) = delete;

private:
    std::function<void()> undo_;
    std::function<void()> over_;
    GtkWidget* window_ = nullptr;
    GtkCssProvider* style_ = nullptr;
    unsigned hiding_ = 0;
};

}  // namespace widgethost::serve
