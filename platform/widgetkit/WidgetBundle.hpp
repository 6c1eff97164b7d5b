#pragma once

#include "appintents/IntentRegistry.hpp"
#include "widgetkit/StaticConfiguration.hpp"
#include "widgetkit/StaticControlConfiguration.hpp"

#include <memory>
#include <variant>
#include <vector>

namespace widgetkit {

// One member of a widget bundle: a widget, or a control placed in the bundle through the control-widget
// adaptor.
class BundleMember {
public:
    template <Widget W>
    BundleMember(const W& widget) : member_(widget.body().erased()) {}

    template <ControlWidget C>
    BundleMember(const C& control) : member_(controlWidgetAdaptor(control)) {}

    const AnyWidget* widget() const {
        auto* w = std::get_if<std::shared_ptr<const AnyWidget>>(&member_);
        return w ? w->get() : nullptr;
    }
    const AnyControl* control() const {
        auto* c = std::get_if<std::shared_ptr<const AnyControl>>(&member_);
        return c ? c->get() : nullptr;
    }

private:
    template <ControlWidget C>
    static std::shared_ptr<const AnyControl> controlWidgetAdaptor(const C& control) {
        return control.body().erased();
    }

    std::variant<std::shared_ptr<const AnyWidget>, std::shared_ptr<const AnyControl>> member_;
};

// A widget bundle: the extension's entry. body() yields its members in order; intents() the app intents
// the extension offers to the host.
template <class B>
concept WidgetBundle = std::default_initializable<B> && requires(const B bundle) {
    { bundle.body() } -> std::convertible_to<std::vector<BundleMember>>;
    { B::intents() } -> std::convertible_to<appintents::IntentRegistry>;
};

}  // namespace widgetkit
