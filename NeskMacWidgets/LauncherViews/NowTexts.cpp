/*
 * Builds the title, count and empty-state texts, each choosing between a palette colour and a host
 * style by the flag passed in.
 */
#include "LauncherViews/NowTexts.hpp"

namespace nesk {

using namespace toolkit;

View NowTexts::title(const LauncherPalette& palette, bool fullColor) {
    return Text(LocalizedKey("Now"))
        .font(Font::custom("InstrumentSerif-Regular", 24, relativeTo(TextStyle::title)))
        .foregroundStyle(fullColor ? palette.ink() : Color::primary);
}

View NowTexts::count(std::int64_t count, const LauncherPalette& palette, bool fullColor) {
    // Zero and negative counts give an empty view, so the title stands alone; 1 is the lowest
    // number drawn.
    if (count < 1) return EmptyView();
    return Text(LocalizedKey("%lld"), count)
        .font(Font::subheadline)
        .foregroundStyle(fullColor ? palette.inkTertiary() : Color::secondary);
}

View NowTexts::emptyState(const LauncherPalette& palette, bool fullColor) {
    return Text(LocalizedKey("Nothing for now. Enjoy it."))
        .font(Font::subheadline)
        .foregroundStyle(fullColor ? palette.inkSecondary() : Color::secondary);
}

}  // namespace nesk
