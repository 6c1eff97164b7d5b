#pragma once

#include "foundation/LocalizedString.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace appintents {

// A localizable text kept as its key (the English text) and the table it is looked up in; resolved only
// when it is shown, in the locale of the one who sees it.
struct LocalizedStringResource {
    std::string key;
    std::string table = std::string(foundation::LocalizedString::defaultTable);

    LocalizedStringResource() = default;
    LocalizedStringResource(std::string keyText) : key(std::move(keyText)) {}
    LocalizedStringResource(const char* keyText) : key(keyText) {}

    std::string resolved(std::string_view locale, const std::filesystem::path& resources) const {
        return foundation::LocalizedString::lookup(key, locale, resources, table);
    }

    friend bool operator==(const LocalizedStringResource&, const LocalizedStringResource&) = default;
};

}  // namespace appintents
