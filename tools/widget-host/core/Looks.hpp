#pragma once

#include "foundation/Result.hpp"
#include "toolkit/view/Environment.hpp"
#include "toolkit/view/Resolve.hpp"
#include "widgetkit/WireMessages.hpp"

#include <memory>

namespace widgethost {

// What the host draws when the extension gives it nothing: a skeleton of grey bars, the placeholder look
// every widget has while its content loads.
std::shared_ptr<const toolkit::ResolvedView> placeholderLook(const toolkit::EnvironmentValues& environment);

// The view of a reply's first entry, or why there is none that can be read.
foundation::Result<std::shared_ptr<const toolkit::ResolvedView>> firstEntryView(const widgetkit::wire::EntriesReply& reply);

}  // namespace widgethost
