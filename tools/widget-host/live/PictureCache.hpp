#pragma once

#include "ShownDesktop.hpp"

#include "foundation/Result.hpp"
#include "toolkit/Drawing.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace widgethost::serve {

// What each placed widget shows, as the worker last gave it, and its pictures: laid out (and, for a PNG,
// drawn) in a style when a face first asks for it, or at once in the styles faces watch, and kept until what
// the widget shows changes. A lock of its own guards it and the drawing library, so that a face drawing a
// frame waits at most for another drawing, never for the worker or its requests to the extension.
class PictureCache {
public:
    // 2 colour schemes x 3 rendering modes: what a widget shows is asked in each.
    static constexpr std::size_t styleCount = 6;
    using Views = std::array<std::shared_ptr<const toolkit::ResolvedView>, styleCount>;
    static std::size_t styleIndex(const PictureStyle& style);
    // The style of index, at scale 1.
    static PictureStyle styleAt(std::size_t index);
    // The environment a widget is asked for, and drawn, in style.
    static toolkit::EnvironmentValues environmentFor(const Placement& placement, const PictureStyle& style, const std::string& locale);

    // The elements of a widget a face is given at most; the rest are left out (and the log says so once).
    static constexpr std::size_t maxElements = 256;

    struct Widget {
        Placement placement;
        std::string name;
        Views views;          // a view in each style
        std::string problem;  // why the placeholder look is shown, if it is
        std::uint64_t generation = 0;
    };
    struct Desktop {
        std::uint64_t generation = 0;
        std::string problem;  // why the extension is not running, if it is not
        std::vector<Widget> widgets;
        std::vector<ShownControl> controls;
    };

    PictureCache(std::unique_ptr<toolkit::WidgetDrawing> drawing, std::string locale);

    // The desktop as the worker shows it now. A widget whose family and views stay keeps its pictures (a
    // widget moved is not drawn again); the others are laid out now in the styles watched.
    void show(Desktop desktop);
    // The extension's resources, for the images its views name; false when some cannot be read.
    bool useResources(const std::string& folder);

    // What the faces show in style.
    ShownDesktop shown(const PictureStyle& style);
    // The PNG of widget id in style; nothing for an unknown id.
    std::optional<std::string> picture(const std::string& id, const PictureStyle& style);
    // Draws widget id in style onto cairo, in points from its origin, the accented rendering tinted with
    // tint; false for an unknown id.
    bool draw(const std::string& id, const PictureStyle& style, cairo_t* cairo, const toolkit::Color& tint);
    // The URL a tap at point (points from the widget's top-left corner) opens in style; nothing when the tap
    // hits no link or the widget shows the placeholder look; a failure for an id that names no widget.
    foundation::Result<std::optional<std::string>> hitTest(const std::string& id, const PictureStyle& style, toolkit::Point point);

    // The PNG of a view no placed widget shows (a preview of the gallery's) in environment, at scale pixels
    // per point; of the placeholder look for nothing. Not kept.
    std::string pictureOf(const std::shared_ptr<const toolkit::ResolvedView>& view, const toolkit::EnvironmentValues& environment, double scale);

    // A face showing the desktop in style: every change is laid out (and, for pictures, drawn) in it as it
    // comes, so that the face's requests find it ready.
    enum class Watching { pictures, layouts };
    void watch(const PictureStyle& style, Watching what);
    void unwatch(const PictureStyle& style, Watching what);

    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // What tells pictures apart: the style's index and its scale in quarters.
    using Key = std::pair<std::size_t, int>;
    static Key keyOf(const PictureStyle& style);

private:
    struct Rendered {
        toolkit::WidgetLayout layout;
        std::vector<ShownElement> elements;  // inside the widget, maxElements at most
        std::string png;                     // drawn on first ask
    };
    struct Entry {
        Widget widget;
        std::map<Key, Rendered> rendered;
        bool toldElementsLeftOut = false;
    };
    struct Watchers {
        int pictures = 0;
        int layouts = 0;
    };
    Entry* find(const std::string& id);                          // with mutex_ held
    Rendered& rendered(Entry& entry, const PictureStyle& style);          // with mutex_ held
    void drawForWatchers(Entry& entry);                          // with mutex_ held
    toolkit::EnvironmentValues environmentFor(const Placement& placement, const PictureStyle& style) const;

    std::mutex mutex_;  // guards everything below, the drawing library included
    std::unique_ptr<toolkit::WidgetDrawing> drawing_;
    const std::string locale_;
    std::uint64_t generation_ = 0;
    std::string problem_;
    std::vector<Entry> entries_;  // in the desktop's order
    std::vector<ShownControl> controls_;
    std::map<Key, Watchers> watched_;
};

}  // namespace widgethost::serve
