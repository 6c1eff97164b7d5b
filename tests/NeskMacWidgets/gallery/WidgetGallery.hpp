#pragma once

#include <memory>
#include <cstddef>
#include <string>
#include <vector>

#include "toolkit/view/Environment.hpp"
#include "toolkit/view/ResolvedView.hpp"

// Every widget of the extension in every family it is offered in, both colour schemes and the three
// rendering modes, and the Now widget with each example snapshot, with every script in the tinted modes,
// redacted, in Polish, and the widgets in Hebrew (right to left). Each view is
// made by the widget declaration's own content builder, evaluated and archived as the extension does,
// and read back from the archive as the host does.
struct GalleryPicture {
    std::string name;  // e.g. "now-medium-dark-accented"
    toolkit::EnvironmentValues environment;
    std::shared_ptr<const toolkit::ResolvedView> view;
};

std::vector<GalleryPicture> widgetGallery();

// The Now widget showing the example snapshot examples/<file>, its rows put in the order `rowOrder`
// gives (indexes into the example's rows; all of them, in order, when empty), light, full colour
// unless told otherwise.
GalleryPicture nowWidgetPicture(const std::string& file, toolkit::WidgetFamily family, std::vector<std::size_t> rowOrder = {},
                                toolkit::ColorScheme scheme = toolkit::ColorScheme::light,
                                toolkit::WidgetRenderingMode mode = toolkit::WidgetRenderingMode::fullColor);

// The extension's bundle resources in the build tree (string tables, fonts, images).
std::string galleryResources();
