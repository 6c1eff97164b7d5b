/*
 * Gathers the extension's widgets, controls and intents in one type and starts the extension with
 * it.
 */
#include "NeskWidgets/NeskWidgetBundle.hpp"

#include "NeskWidgets/AddAndTalkWidget.hpp"
#include "NeskWidgets/AddControl.hpp"
#include "NeskWidgets/AddWidget.hpp"
#include "NeskWidgets/NowWidget.hpp"
#include "NeskWidgets/TalkControl.hpp"
#include "NeskWidgets/TalkWidget.hpp"
#include "host/ExtensionResources.hpp"
#include "intents/AddToNeskControlIntent.hpp"
#include "intents/AddToNeskIntent.hpp"
#include "intents/TalkToNeskControlIntent.hpp"
#include "intents/TalkToNeskIntent.hpp"
#include "widgetkit/ExtensionMain.hpp"

namespace nesk {

// A widget or control is offered only if it is listed here; declaring its type is not enough.
std::vector<widgetkit::BundleMember> NeskWidgetBundle::body() const {
    return {NowWidget{}, AddWidget{}, TalkWidget{}, AddAndTalkWidget{}, AddControl{}, TalkControl{}};
}

// Includes the controls' own intents, such as the one AddControl's button carries, beside the two
// plain ones.
appintents::IntentRegistry NeskWidgetBundle::intents() {
    return appintents::IntentRegistry::of<AddToNeskIntent, TalkToNeskIntent, AddToNeskControlIntent,
                                          TalkToNeskControlIntent>();
}

// Passes the bundle as a template argument, so no instance is made here, and returns the result
// unchanged.
int NeskWidgetBundle::main() { return widgetkit::widgetBundleMain<NeskWidgetBundle>(bundleResources()); }

}  // namespace nesk
