/*
 * Binds a timeline provider and a content builder, both known by type, into one value, and turns
 * that value into an AnyWidget whose interface mentions neither type. The modifiers pass the
 * configuration along by moving it, so erased() comes last and copies what was set until then.
 * Each later request goes to the provider, and its entries are wrapped with a closure that builds
 * and archives the view once a ContentEnvironment is given.
 */
#pragma once

#include "widgetkit/AnyWidget.hpp"
#include "widgetkit/TimelineProvider.hpp"

#include <concepts>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace widgetkit {

// A widget configuration without user-editable options: the widget's kind, its timeline provider and its
// content builder (entry -> view), then its gallery name, description and families, applied in that order.
template <TimelineProvider Provider, class Content>
    requires std::invocable<const Content&, const typename Provider::Entry&> &&
             ArchivableView<std::invoke_result_t<const Content&, const typename Provider::Entry&>>
class StaticConfiguration {
public:
    using Entry = typename Provider::Entry;
    using ContentView = std::invoke_result_t<const Content&, const Entry&>;

    StaticConfiguration(std::string kind, Provider provider, Content contentBuilder)
        : provider_(std::move(provider)), content_(std::move(contentBuilder)) {
        description_.kind = std::move(kind);
    }

    // Callable on an rvalue only, so a chain moves one configuration along instead of copying it;
    // a named configuration needs std::move first.
    StaticConfiguration configurationDisplayName(appintents::LocalizedStringResource name) && {
        description_.displayName = std::move(name);
        return std::move(*this);
    }
    StaticConfiguration description(appintents::LocalizedStringResource text) && {
        description_.description = std::move(text);
        return std::move(*this);
    }
    StaticConfiguration supportedFamilies(std::vector<toolkit::WidgetFamily> families) && {
        description_.supportedFamilies = std::move(families);
        return std::move(*this);
    }

    const WidgetDescription& widgetDescription() const { return description_; }
    const Provider& provider() const { return provider_; }
    ContentView content(const Entry& entry) const { return content_(entry); }

    // The new object holds a full copy, so it stays usable after this configuration is gone.
    std::shared_ptr<const AnyWidget> erased() const { return std::make_shared<Erased>(*this); }

private:
    class Erased final : public AnyWidget {
    public:
        explicit Erased(StaticConfiguration configuration) : configuration_(std::move(configuration)) {}

        const WidgetDescription& description() const override { return configuration_.description_; }

        ErasedEntry placeholder(const TimelineProviderContext& context) const override {
            return erase(configuration_.provider_.placeholder(context));
        }
        std::optional<ErasedEntry> snapshot(const TimelineProviderContext& context) const override {
            // The completion writes to this local by reference, so the provider has to call it
            // before getSnapshot returns. The first entry is kept and later ones are dropped; no
            // call at all gives nullopt.
            std::optional<Entry> result;
            configuration_.provider_.getSnapshot(context, [&](Entry entry) {
                if (!result) result.emplace(std::move(entry));
            });
            if (!result) return std::nullopt;
            return erase(*result);
        }
        std::optional<ErasedTimeline> timeline(const TimelineProviderContext& context) const override {
            std::optional<Timeline<Entry>> result;
            configuration_.provider_.getTimeline(context, [&](Timeline<Entry> timeline) {
                if (!result) result.emplace(std::move(timeline));
            });
            if (!result) return std::nullopt;
            // Entries keep the provider's order. An empty list still gives a timeline that carries
            // the policy, unlike a completion that was not called.
            ErasedTimeline erasedTimeline{{}, result->policy};
            for (const Entry& entry : result->entries) erasedTimeline.entries.push_back(erase(entry));
            return erasedTimeline;
        }
        std::optional<TimelineEntryRelevance> relevance() const override {
            // Qualified because this member function's own name would otherwise hide the free
            // function template.
            return widgetkit::relevance(configuration_.provider_);
        }

    private:
        ErasedEntry erase(const Entry& entry) const {
            // The closure owns copies of the builder and the entry and does not refer to this
            // object, so it can run after the widget and the timeline are gone.
            const Content content = configuration_.content_;
            return ErasedEntry{foundation::Date(entry.date), relevanceOf(entry), entryContentJSON(entry),
                               [content, entry](const ContentEnvironment& environment) {
                                   return std::string(ViewArchiving<ContentView>::archive(content(entry), environment));
                               }};
        }
        StaticConfiguration configuration_;
    };

    WidgetDescription description_;
    Provider provider_;
    Content content_;
};

// A widget declaration: a value whose body() yields its configuration.
template <class W>
concept Widget = std::default_initializable<W> && requires(const W widget) {
    { widget.body().erased() } -> std::convertible_to<std::shared_ptr<const AnyWidget>>;
};

}  // namespace widgetkit
