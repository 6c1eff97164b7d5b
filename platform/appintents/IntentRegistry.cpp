/*
 * Looks intents up by scanning the entries in the order they were added, so when two share a type
 * name the first one wins.
 */
#include "appintents/IntentRegistry.hpp"

namespace appintents {

// The pointer refers into entries_, so a later add() can leave it dangling.
const IntentDescription* IntentRegistry::find(std::string_view typeName) const {
    for (const Entry& entry : entries_)
        if (entry.description.typeName == typeName) return &entry.description;
    return nullptr;
}

std::vector<IntentDescription> IntentRegistry::descriptions() const {
    std::vector<IntentDescription> result;
    result.reserve(entries_.size());
    for (const Entry& entry : entries_) result.push_back(entry.description);
    return result;
}

std::optional<IntentResult> IntentRegistry::run(std::string_view typeName) const {
    for (const Entry& entry : entries_)
        if (entry.description.typeName == typeName) return entry.perform();
    return std::nullopt;
}

}  // namespace appintents
