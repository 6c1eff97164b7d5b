#pragma once

#include "Arrangement.hpp"
#include "DesktopDocument.hpp"
#include "Refusal.hpp"
#include "WidgetInstance.hpp"

#include "foundation/Result.hpp"
#include "widgetkit/WireMessages.hpp"

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace widgethost::desktop {

// What changed on the desktop, for the faces that show it.
struct DesktopChange {
    enum class Kind {
        added,     // the widget of id was placed
        removed,   // the widget of id is gone
        moved,     // the widget of id has another place
        resized,   // the widget of id shows another family
        replaced,  // any number of widgets changed at once (an undo, every widget placed): read them all
    };
    Kind kind;
    std::string id;  // empty for replaced
};

// The person's desktop: the widgets placed on it, what the extension offers, and the edits every face
// makes through the same operations. An operation that cannot be done changes nothing and says why, naming
// what was wrong. Pure: no toolkit, no bus, no file; whoever owns it reads and writes the file
// (DesktopDocument) and tells it the outputs and the catalog. Not shared between threads.
class DesktopModel {
public:
    static constexpr std::size_t maxWidgets = DesktopDocument::maxWidgets;
    static constexpr std::size_t undoSteps = 50;

    explicit DesktopModel(DesktopDocument document = {});

    // What the extension offers, in the bundle's order. Until it is known, an operation naming a kind or
    // a family is refused; a document without widgets places every kind in each of its families once it is.
    void setCatalog(std::vector<widgetkit::wire::WidgetMember> catalog);
    // The outputs as they are now, sizes in points. None: not known (the file edited without a host), so
    // output names are taken as given and a widget added without a place goes at its output's top-left.
    void setOutputs(std::vector<ArrangedOutput> outputs);
    // Room kept free on the first output's top-right corner (the controls' strip) when a free spot is sought.
    void setReserved(std::optional<ArrangedSize> strip) { reserved_ = strip; }

    // Every widget placed, in order, those whose kind or family the extension does not offer included.
    const std::vector<WidgetInstance>& widgets() const { return widgets_; }
    const WidgetInstance* widget(const std::string& id) const;
    // Whether the extension offers the widget's kind in its family: an unavailable widget is kept, listed
    // and written, but not shown, until the extension offers it again.
    bool available(const WidgetInstance& widget) const;
    // The document the file is to hold.
    DesktopDocument document() const;

    // Places a widget of kind in family on output (empty: the first), at place, or, without one, at the
    // first free spot of that output; the new widget's id.
    Edit<std::string> add(const std::string& kind, toolkit::WidgetFamily family, const std::string& output,
                                        const std::optional<Place>& place = std::nullopt);
    Edit<void> remove(const std::string& id);
    Edit<void> move(const std::string& id, const Place& place);
    // Shows the widget in another family of its kind; it keeps its place, so its anchor's corner stays put.
    Edit<void> resize(const std::string& id, toolkit::WidgetFamily family);
    // Takes back the last edit (as many as undoSteps, for the life of the model).
    Edit<void> undo();
    // Shows what the document holds instead (the file edited by hand), as an edit that can be undone.
    void takeIn(DesktopDocument document);

    // The widgets and the edits that can be undone, as they are now, to come back to should what follows
    // not be kept (the file could not be written).
    struct Checkpoint;
    Checkpoint checkpoint() const;
    void rollBack(Checkpoint checkpoint);

    // What the extension offers, as setCatalog() was last given it.
    const std::vector<widgetkit::wire::WidgetMember>& catalog() const { return catalog_; }
    bool catalogKnown() const { return catalogKnown_; }
    toolkit::WidgetRenderingMode rendering() const { return rendering_; }

    // listener is called after every change, on the thread that made it. The number given back ends it.
    std::size_t listen(std::function<void(const DesktopChange&)> listener);
    void stopListening(std::size_t listener);

    struct Snapshot {
        std::vector<WidgetInstance> widgets;
        toolkit::WidgetRenderingMode rendering;
    };
    struct Checkpoint {
        Snapshot now;
        bool everyWidget;
        std::deque<Snapshot> history;
    };

private:
    const widgetkit::wire::WidgetMember* member(const std::string& kind) const;
    Edit<void> checkKindAndFamily(const std::string& kind, toolkit::WidgetFamily family) const;
    Edit<std::optional<std::size_t>> checkOutput(const std::string& output) const;
    Edit<void> checkPlace(const Place& place, toolkit::WidgetFamily family) const;
    // The description of the output named output, as the outputs give it; otherwise when they do not know it.
    std::string described(const std::string& output, const std::string& otherwise) const;
    std::optional<Place> freeSpot(const std::string& output, toolkit::WidgetFamily family) const;
    WidgetInstance* find(const std::string& id);
    void placeEveryWidget();
    void remember();
    void tell(DesktopChange::Kind kind, const std::string& id);

    std::vector<WidgetInstance> widgets_;
    bool everyWidget_ = false;  // the document named none: every kind in each family, once the catalog is known
    toolkit::WidgetRenderingMode rendering_ = toolkit::WidgetRenderingMode::fullColor;
    std::vector<widgetkit::wire::WidgetMember> catalog_;
    bool catalogKnown_ = false;
    std::vector<ArrangedOutput> outputs_;
    std::optional<ArrangedSize> reserved_;
    std::deque<Snapshot> history_;
    std::map<std::size_t, std::function<void(const DesktopChange&)>> listeners_;
    std::size_t lastListener_ = 0;
};

}  // namespace widgethost::desktop
