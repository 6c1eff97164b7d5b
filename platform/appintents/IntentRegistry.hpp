#pragma once

#include "appintents/AppIntent.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace appintents {

// What a host knows of an intent without running it.
struct IntentDescription {
    std::string typeName;
    LocalizedStringResource title;
    IntentModes supportedModes;
    bool isDiscoverable = defaultIsDiscoverable;
};

// The intents an extension offers, by type name, in the order they were added.
class IntentRegistry {
public:
    template <AppIntent... Intents>
    static IntentRegistry of() {
        IntentRegistry registry;
        (registry.add<Intents>(), ...);
        return registry;
    }

    template <AppIntent T>
    void add() {
        entries_.push_back(Entry{IntentDescription{std::string(T::typeName()), T::title(), supportedModes<T>(),
                                                   isDiscoverable<T>()},
                                 [] { return T{}.perform(); }});
    }

    const IntentDescription* find(std::string_view typeName) const;
    std::vector<IntentDescription> descriptions() const;

    // Makes a new intent of that type and performs it; nothing when no intent has that type name.
    std::optional<IntentResult> run(std::string_view typeName) const;

private:
    struct Entry {
        IntentDescription description;
        std::function<IntentResult()> perform;
    };
    std::vector<Entry> entries_;
};

}  // namespace appintents
