/*
 * Runs the add action for Shortcuts: perform() posts an add request with shortcut as its source,
 * which tells it apart from the add control's.
 */
#include "intents/AddToNeskIntent.hpp"

#include "appintents/MainActor.hpp"
#include "launch/LaunchInbox.hpp"

namespace nesk {

const appintents::LocalizedStringResource& AddToNeskIntent::title() {
    static const appintents::LocalizedStringResource value{"Add to Nesk"};
    return value;
}

appintents::IntentModes AddToNeskIntent::supportedModes() {
    static const appintents::IntentModes value = appintents::IntentModes::foreground();
    return value;
}

// Returns the closure's plain result, which carries no sign of whether the record could be stored.
appintents::IntentResult AddToNeskIntent::perform() const {
    return appintents::MainActor::run([] {
        LaunchInbox::post(LaunchAction::add, LaunchSource::shortcut);
        return appintents::IntentResult::result();
    });
}

}  // namespace nesk
