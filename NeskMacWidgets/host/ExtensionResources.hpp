#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace nesk {

// The extension bundle's resources folder: NeskMacWidgets.resources in share/nesk/, found from the running
// executable in libexec/nesk/ (through /proc/self/exe), holding locale/ (the string tables), Fonts/ and Images/. Found once
// per process.
const std::filesystem::path& bundleResources();

// A localizable text looked up in the extension's default string table for the user's locale; the key
// (the English text) when there is no translation.
std::string localizedString(std::string_view key);

}  // namespace nesk
