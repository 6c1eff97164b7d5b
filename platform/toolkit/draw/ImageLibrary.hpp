#pragma once

#include <map>
#include <string>

#include <librsvg/rsvg.h>

#include "toolkit/view/ResolvedView.hpp"

namespace toolkit {

// The SVG images views name: system symbols from the host's symbol folder, bundle images from
// <resources>/Images/<name>.svg. Names are checked before they become paths (letters, digits, '.',
// '-', '_' only, not starting with '.'), so a view cannot reach a file outside those folders.
class ImageLibrary {
public:
    ImageLibrary();
    ~ImageLibrary();
    ImageLibrary(const ImageLibrary&) = delete;
    ImageLibrary& operator=(const ImageLibrary&) = delete;

    void setResourcesDirectory(std::string directory);
    // The loaded image, or nullptr when it is missing or unreadable (then nothing is drawn).
    RsvgHandle* handle(const node::Image& image);
    // Width over height of the image; 1 when unknown.
    double aspectRatio(const node::Image& image);

    static bool isSafeName(const std::string& name);

private:
    std::string pathFor(const node::Image& image) const;

    std::string resources_;
    std::string symbols_;
    std::map<std::string, RsvgHandle*> handles_;
};

}  // namespace toolkit
