/*
 * Turns an image name into an SVG path, loads it on first request and keeps it under that path.
 * Callers get a pointer the map still owns, so they must not release it. Sizing and drawing share
 * the loaded handle.
 */
#include "ImageLibrary.hpp"

#include <algorithm>

namespace toolkit {

void ImageLibrary::setResourcesDirectory(std::string directory) { resources_ = std::move(directory); }

bool ImageLibrary::isSafeName(const std::string& name) {
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    for (char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (!allowed) return false;
    }
    return true;
}

std::string ImageLibrary::pathFor(const node::Image& image) const {
    if (!isSafeName(image.name)) return {};
    if (image.source == node::Image::Source::systemSymbol) return {};
    if (resources_.empty() || image.bundle != "main") return {};
    return resources_ + "/Images/" + image.name + ".svg";
}

RsvgHandle* ImageLibrary::handle(const node::Image& image) {
    const std::string path = pathFor(image);
    if (path.empty()) return nullptr;
    if (auto it = handles_.find(path); it != handles_.end()) return it->second.get();
    GError* error = nullptr;
    RsvgHandlePtr handle(rsvg_handle_new_from_file(path.c_str(), &error));
    GErrorHandle ignored(error);
    // A failed load is stored as a null handle, so a missing file is tried only once per path.
    return handles_.emplace(path, std::move(handle)).first->second.get();
}

double ImageLibrary::aspectRatio(const node::Image& image) {
    RsvgHandle* h = handle(image);
    if (!h) return 1;
    gdouble width = 0;
    gdouble height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(h, &width, &height) || width <= 0 || height <= 0) return 1;
    // An SVG of 1000 by 10 has ratio 100 and is held to 10, which bounds the layout width.
    return std::clamp(width / height, 0.1, 10.0);
}

}  // namespace toolkit
