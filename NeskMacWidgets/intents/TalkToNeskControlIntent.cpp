/*
 * Carries out the talk control's tap by leaving a talk request in the launch inbox; the title and
 * mode are fixed values built on first use.
 */
#include "intents/TalkToNeskControlIntent.hpp"

#include "appintents/MainActor.hpp"
#include "launch/LaunchInbox.hpp"

namespace nesk {

const appintents::LocalizedStringResource& TalkToNeskControlIntent::title() {
    static const appintents::LocalizedStringResource value{"Talk to Nesk"};
    return value;
}

appintents::IntentModes TalkToNeskControlIntent::supportedModes() {
    static const appintents::IntentModes value = appintents::IntentModes::foreground();
    return value;
}

// The source is control, not shortcut, so the receiver can tell this request from the one
// TalkToNeskIntent posts.
appintents::IntentResult TalkToNeskControlIntent::perform() const {
    return appintents::MainActor::run([] {
        LaunchInbox::post(LaunchAction::talk, LaunchSource::control);
        return appintents::IntentResult::result();
    });
}

}  // namespace nesk
