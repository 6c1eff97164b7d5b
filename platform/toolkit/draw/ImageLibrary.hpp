#pragma once

#include <map>
#include <string>

#include <librsvg/rsvg.h>

#include "GraphicsHandles.hpp"

#include "toolkit/view/ResolvedView.hpp"

namespace toolkit {

using RsvgHandlePtr = Handle<RsvgHandle, detail::unrefObject>;

// The SVG images of a bundle that views name, from <resources>/Images/<name>.svg (system symbols are
// glyphs of the symbol font, drawn by the renderer). Names are checked before they become paths (letters, digits, '.',
// '-', '_' only, not starting with '.'), so a view cannot reach a file outside those folders.
class ImageLibrary {
public:
    ImageLibrary() = default;
    ImageLibrary(const ImageLibrary&) = delete;
    ImageLibrary& operator=(const ImageLibrary&) = delete;

    void setResourcesDirectory(std::string directory);
    // The loaded image, or nullptr when it is missing or unreadable (then nothing is drawn).
    RsvgHandle* handle(const node::Image& image);
    // Width over height of the image; 1 when unknown.
    double aspectRatio(const node::Image& image);
    // The width of the image's outermost strokes, in units of its own size (its intrinsic width is 1),
    // or 0 when its outline is not stroked.
    double strokeWidth(const node::Image& image);
    // The image with every stroke drawn `strokeWidth` wide (in the same units), for line art drawn
    // in whole device pixels; nullptr as handle() gives it.
    RsvgHandle* handleWithStrokeWidth(const node::Image& image, double strokeWidth);

    static bool isSafeName(const std::string& name);

private:
    std::string pathFor(const node::Image& image) const;
    RsvgHandle* load(const std::string& path, const std::string& key, const std::string& stylesheet);

    std::string resources_;
    std::map<std::string, RsvgHandlePtr> handles_;  // by path, and by path and stroke width
    std::map<std::string, double> strokeWidths_;
};

}  // namespace toolkit
