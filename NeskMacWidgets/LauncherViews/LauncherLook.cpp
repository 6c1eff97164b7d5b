/*
 * Maps a launch action to its glyph, texts and colours, so that the tile and the cards which ask
 * for them agree. Each choice tests for talk alone, so a value other than talk gets the add side.
 */
#include "LauncherViews/LauncherLook.hpp"

#include "LauncherViews/LauncherPalette.hpp"

namespace nesk {

using namespace toolkit;

View LauncherLook::icon(LaunchAction action) {
    return action == LaunchAction::talk ? Image(SystemName("mic.fill")) : Image("nesk.add", Bundle::main());
}

LocalizedKey LauncherLook::title(LaunchAction action) {
    return LocalizedKey(action == LaunchAction::talk ? "Just say it" : "Add");
}

LocalizedKey LauncherLook::subtitle(LaunchAction action) {
    return LocalizedKey(action == LaunchAction::talk ? "Listening right away" : "Opens the panel, keyboard ready");
}

LocalizedKey LauncherLook::accessibilityLabel(LaunchAction action) {
    return LocalizedKey(action == LaunchAction::talk ? "Talk to Nesk" : "Add to Nesk");
}

LauncherColors LauncherColors::of(LaunchAction action, bool fullColor, bool dark) {
    const LauncherPalette palette{dark};
    // Tested before the action, so outside full colour both launchers get the same four colours
    // and the scheme has no effect. The braces fill glyph, disc, title and subtitle in declaration
    // order; all four are colours, so a swap would still compile.
    if (!fullColor) return {Color::primary, Color::white.opacity(0.16), Color::primary, Color::secondary};
    if (action == LaunchAction::talk) return {Color::white, Color::white.opacity(0.22), Color::white, Color::white.opacity(0.85)};
    return {palette.accent(), palette.accentFill(), palette.ink(), palette.inkSecondary()};
}

}  // namespace nesk
