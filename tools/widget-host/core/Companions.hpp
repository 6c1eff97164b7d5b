#pragma once

// What the widget host starts and loads, found relative to the host itself (the build tree is laid out as
// the installed tree is): the extension and the modules in ../libexec/nesk/ from the host's bin/.

#include <filesystem>

namespace widgethost {

std::filesystem::path extensionProgram();  // NeskMacWidgets
std::filesystem::path drawingModule();     // the drawing library
std::filesystem::path liveModule();        // the live desktop, which `serve` loads

}  // namespace widgethost
