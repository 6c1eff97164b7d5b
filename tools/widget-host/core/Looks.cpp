/*
 * Makes resolved views, either from a skeleton built in code or from the JSON archive inside a
 * reply. Both come back as shared pointers to const, so several holders can share one and none can
 * alter it.
 */
#include "Looks.hpp"

#include "toolkit/archive/Archive.hpp"
#include "toolkit/view/View.hpp"

namespace widgethost {

std::shared_ptr<const toolkit::ResolvedView> placeholderLook(const toolkit::EnvironmentValues& environment) {
    using namespace toolkit;
    const auto bar = [](double width) {
        return Rectangle().fill(Color::secondary.opacity(0.35)).frame(width, 10, Alignment::leading);
    };
    const View look = VStack(HorizontalAlignment::leading, 10, {bar(64), bar(112), bar(88), Spacer(0)})
                          .frame(MaxWidth(infinity), MaxHeight(infinity), Alignment::topLeading);
    return std::make_shared<const ResolvedView>(resolve(look, environment));
}

foundation::Result<std::shared_ptr<const toolkit::ResolvedView>> firstEntryView(const widgetkit::wire::EntriesReply& reply) {
    // Calling front() on an empty container is undefined, so this test has to stay first.
    if (reply.entries.empty()) return foundation::Failure{"the reply carries no entry"};
    auto view = toolkit::unarchiveJSON(reply.entries.front().view);
    if (!view) return view.failure();
    return std::make_shared<const toolkit::ResolvedView>(std::move(*view));
}

}  // namespace widgethost
