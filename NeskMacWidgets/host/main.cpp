// The widget extension's process entry: the platform's extension main runs the bundle's main().

#include "NeskWidgets/NeskWidgetBundle.hpp"
#include "foundation/QuickExit.hpp"
#include "widgetkit/ExtensionMain.hpp"

int main(int argc, char** argv) {
    return foundation::endProgram(widgetkit::NSExtensionMain(argc, argv, &nesk::NeskWidgetBundle::main));
}
