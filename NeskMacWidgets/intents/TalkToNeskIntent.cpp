/*
 * Runs the talk action for Shortcuts by posting a talk request to the launch inbox; the
 * descriptive values are statics, so the title reference stays valid.
 */
#include "intents/TalkToNeskIntent.hpp"

#include "appintents/MainActor.hpp"
#include "launch/LaunchInbox.hpp"

namespace nesk {

const appintents::LocalizedStringResource& TalkToNeskIntent::title() {
    static const appintents::LocalizedStringResource value{"Talk to Nesk"};
    return value;
}

appintents::IntentModes TalkToNeskIntent::supportedModes() {
    static const appintents::IntentModes value = appintents::IntentModes::foreground();
    return value;
}

// Posting inside the closure keeps both the store write and the notification on the main actor, in
// that order.
appintents::IntentResult TalkToNeskIntent::perform() const {
    return appintents::MainActor::run([] {
        LaunchInbox::post(LaunchAction::talk, LaunchSource::shortcut);
        return appintents::IntentResult::result();
    });
}

}  // namespace nesk
