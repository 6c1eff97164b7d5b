#pragma once

#include "toolkit/view/Environment.hpp"

#include <filesystem>
#include <string>

namespace widgetkit {

// What a content builder's view is evaluated in: the host's environment values, and the bundle resources
// whose default string table its localizable texts are looked up in.
struct ContentEnvironment {
    toolkit::EnvironmentValues values;
    std::filesystem::path resources;
};

// How a content builder's result becomes the archive the host draws: a specialisation for each view type,
// providing  static std::string archive(const V& view, const ContentEnvironment&)  that gives the
// archive as JSON text, written into the reply as it is.
// The one for toolkit views lives in widgetkit/ToolkitViewArchiving.hpp.
template <class V>
struct ViewArchiving;

template <class V>
concept ArchivableView = requires(const V view, const ContentEnvironment& environment) {
    { ViewArchiving<V>::archive(view, environment) } -> std::convertible_to<std::string>;
};

}  // namespace widgetkit
