#pragma once

#include "appintents/MainActor.hpp"
#include "widgetkit/AnyControl.hpp"
#include "widgetkit/ControlWidgetButton.hpp"

#include <concepts>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace widgetkit {

// A control without user-editable options: its kind and a content function that makes its button; then
// its display name and description, applied in that order. The host calls the content function on the
// main thread.
template <class Content>
    requires std::invocable<const Content&> && IsControlWidgetButton<std::invoke_result_t<const Content&>>::value
class StaticControlConfiguration {
public:
    using Button = std::invoke_result_t<const Content&>;

    StaticControlConfiguration(std::string kind, Content contentBuilder)
        : content_(std::move(contentBuilder)),
          description_{std::move(kind), {}, {}, content_().label, std::string(decltype(Button::action)::typeName())} {}

    StaticControlConfiguration displayName(appintents::LocalizedStringResource name) && {
        description_.displayName = std::move(name);
        return std::move(*this);
    }
    StaticControlConfiguration description(appintents::LocalizedStringResource text) && {
        description_.description = std::move(text);
        return std::move(*this);
    }

    const ControlDescription& controlDescription() const { return description_; }
    Button button() const { return content_(); }

    std::shared_ptr<const AnyControl> erased() const { return std::make_shared<Erased>(*this); }

private:
    class Erased final : public AnyControl {
    public:
        explicit Erased(StaticControlConfiguration configuration) : configuration_(std::move(configuration)) {}
        const ControlDescription& description() const override { return configuration_.description_; }
        appintents::IntentResult press() const override {
            const Button button = appintents::MainActor::run([this] { return configuration_.content_(); });
            return button.action.perform();
        }

    private:
        StaticControlConfiguration configuration_;
    };

    Content content_;
    ControlDescription description_;
};

// A control widget: a value whose body() yields its control configuration.
template <class C>
concept ControlWidget = std::default_initializable<C> && requires(const C control) {
    { control.body().erased() } -> std::convertible_to<std::shared_ptr<const AnyControl>>;
};

}  // namespace widgetkit
