#pragma once

#include "appintents/LocalizedStringResource.hpp"

#include <string>

namespace widgetkit {

// A title with an image: here the title is a localizable key and the image a named resource of the
// extension's bundle.
struct Label {
    appintents::LocalizedStringResource title;
    std::string imageName;

    Label(appintents::LocalizedStringResource labelTitle, std::string image)
        : title(std::move(labelTitle)), imageName(std::move(image)) {}

    friend bool operator==(const Label&, const Label&) = default;
};

}  // namespace widgetkit
