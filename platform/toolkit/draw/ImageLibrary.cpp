/*
 * Turns an image's name into an SVG path, loads the file through librsvg and answers for its
 * proportions and stroke width. Requests pass through pathFor, which gives an empty path for what
 * it refuses, and then load, which keeps handles in one shared cache. Restyled copies sit in that
 * cache under keys of their own, so the plain image stays unchanged. The cache owns the handles;
 * callers only borrow the pointers.
 */
#include "ImageLibrary.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace toolkit {

void ImageLibrary::setResourcesDirectory(std::string directory) { resources_ = std::move(directory); }

bool ImageLibrary::isSafeName(const std::string& name) {
    // Barring a leading dot also rules out "..", and the limit of 128 counts bytes.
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

RsvgHandle* ImageLibrary::load(const std::string& path, const std::string& key, const std::string& stylesheet) {
    // A failed load is stored too, as a null handle, so a missing file is tried once for its key
    // and stays missing even if it appears later.
    if (auto it = handles_.find(key); it != handles_.end()) return it->second.get();
    GError* error = nullptr;
    RsvgHandlePtr handle(rsvg_handle_new_from_file(path.c_str(), &error));
    GErrorHandle ignored(error);
    if (handle && !stylesheet.empty()) {
        GError* styleError = nullptr;
        rsvg_handle_set_stylesheet(handle.get(), reinterpret_cast<const guint8*>(stylesheet.data()), stylesheet.size(), &styleError);
        GErrorHandle ignoredStyle(styleError);
    }
    return handles_.emplace(key, std::move(handle)).first->second.get();
}

RsvgHandle* ImageLibrary::handle(const node::Image& image) {
    const std::string path = pathFor(image);
    if (path.empty()) return nullptr;
    return load(path, path, {});
}

RsvgHandle* ImageLibrary::handleWithStrokeWidth(const node::Image& image, double strokeWidth) {
    const std::string path = pathFor(image);
    gdouble width = 0;
    gdouble height = 0;
    RsvgHandle* plain = path.empty() ? nullptr : handle(image);
    // Without a usable width the stroke cannot be turned into image units, so the plain image is
    // returned.
    if (!plain || !std::isfinite(strokeWidth) || strokeWidth <= 0 || !rsvg_handle_get_intrinsic_size_in_pixels(plain, &width, &height) ||
        width <= 0) {
        return plain;
    }
    // In the image's own units. A user stylesheet's important rule outweighs the stroke-width the
    // image's elements give (attributes and its own style alike).
    char units[32];
    std::snprintf(units, sizeof units, "%.4f", strokeWidth * width);
    // The key holds the rounded width: 0.125 on an image 24 wide gives "#3.0000", and widths that
    // round alike share one handle.
    return load(path, path + "#" + units, std::string("* { stroke-width: ") + units + "px !important; }");
}

double ImageLibrary::strokeWidth(const node::Image& image) {
    const std::string path = pathFor(image);
    if (path.empty()) return 0;
    if (auto it = strokeWidths_.find(path); it != strokeWidths_.end()) return it->second;
    double stroke = 0;
    gdouble width = 0;
    gdouble height = 0;
    if (RsvgHandle* h = handle(image); h && rsvg_handle_get_intrinsic_size_in_pixels(h, &width, &height) && width > 0 && height > 0) {
        // The outline with its strokes (ink) reaches past the outline without them (logical) by half
        // a stroke where the outermost strokes end: on the right and bottom edges.
        const RsvgRectangle viewport{0, 0, width, height};
        RsvgRectangle ink{};
        RsvgRectangle logical{};
        GError* error = nullptr;
        if (rsvg_handle_get_geometry_for_layer(h, nullptr, &viewport, &ink, &logical, &error)) {
            const double reach = std::max(ink.x + ink.width - (logical.x + logical.width), ink.y + ink.height - (logical.y + logical.height));
            // A stroke 2 wide on an image 24 wide reaches 1 past the outline, giving 2 * 1 / 24,
            // about 0.083.
            if (std::isfinite(reach) && reach > 0) stroke = std::min(2 * reach / width, 1.0);
        }
        GErrorHandle ignored(error);
    }
    // Zero is remembered as well, so an image without strokes is measured once.
    strokeWidths_.emplace(path, stroke);
    return stroke;
}

double ImageLibrary::aspectRatio(const node::Image& image) {
    RsvgHandle* h = handle(image);
    if (!h) return 1;
    gdouble width = 0;
    gdouble height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(h, &width, &height) || width <= 0 || height <= 0) return 1;
    // Extreme shapes are limited: 300 by 10 counts as 10, not 30.
    return std::clamp(width / height, 0.1, 10.0);
}

}  // namespace toolkit
