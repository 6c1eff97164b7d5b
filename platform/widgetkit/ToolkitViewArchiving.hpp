#pragma once

#include "foundation/LocalizedString.hpp"
#include "toolkit/archive/Archive.hpp"
#include "toolkit/view/Resolve.hpp"
#include "toolkit/view/View.hpp"
#include "widgetkit/ContentEnvironment.hpp"

#include <string>

// Toolkit views as content: evaluated in the request's environment, their localizable texts looked up in
// the bundle's default string table for the environment's locale, and archived for the host.
template <>
struct widgetkit::ViewArchiving<toolkit::View> {
    static std::string archive(const toolkit::View& view, const widgetkit::ContentEnvironment& environment) {
        const toolkit::Localizer localize = [&](std::string_view key) {
            return foundation::LocalizedString::lookup(key, environment.values.locale, environment.resources);
        };
        return toolkit::archive(toolkit::resolve(view, environment.values, localize));
    }
};
