/*
 * Carries out the add control's tap by posting an add request to the launch inbox, and supplies
 * the title and mode that describe the intent to the system.
 */
#include "intents/AddToNeskControlIntent.hpp"

#include "appintents/MainActor.hpp"
#include "launch/LaunchInbox.hpp"

namespace nesk {

const appintents::LocalizedStringResource& AddToNeskControlIntent::title() {
    static const appintents::LocalizedStringResource value{"Add to Nesk"};
    return value;
}

appintents::IntentModes AddToNeskControlIntent::supportedModes() {
    static const appintents::IntentModes value = appintents::IntentModes::foreground();
    return value;
}

// The request is posted before the result is returned, and a failed store write does not change
// that result.
appintents::IntentResult AddToNeskControlIntent::perform() const {
    return appintents::MainActor::run([] {
        LaunchInbox::post(LaunchAction::add, LaunchSource::control);
        return appintents::IntentResult::result();
    });
}

}  // namespace nesk
