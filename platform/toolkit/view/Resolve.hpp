#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "toolkit/view/Environment.hpp"
#include "toolkit/view/ResolvedView.hpp"
#include "toolkit/view/View.hpp"

namespace toolkit {

// Looks a localizable key up in the caller's string table; returns the key itself when it has none.
using Localizer = std::function<std::string(std::string_view key)>;

// A view description that cannot be evaluated (a composite that contains itself without end).
struct ResolveError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Evaluates `view` in `environment`: composite bodies run with `environment` current (their Environment
// fields read it), texts are looked up through `localize` (a format key is looked up, then its "%lld"
// gets the decimal argument), and the result is the plain tree the archive carries. Without a
// localizer every key stands for itself.
ResolvedView resolve(const View& view, const EnvironmentValues& environment, const Localizer& localize = {});

// The text a TextContent shows once looked up.
std::string resolveText(const TextContent& content, const Localizer& localize);

}  // namespace toolkit
