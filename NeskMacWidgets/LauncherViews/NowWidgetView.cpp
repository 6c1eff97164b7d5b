/*
 * Lays out the regular Now widget as a column: a header over either a short row list or the empty
 * state. The scheme and the mode are read once in body, and the helpers get them as a palette and
 * a flag. The header's number comes from snapshot.count, not from the rows drawn, so it can exceed
 * the four that rowList shows at most.
 */
#include "LauncherViews/NowWidgetView.hpp"

#include <algorithm>
#include <span>

#include "LauncherViews/LauncherLook.hpp"
#include "LauncherViews/LauncherPalette.hpp"
#include "LauncherViews/MetaColor.hpp"
#include "LauncherViews/NowTexts.hpp"
#include "launch/LaunchAction.hpp"

namespace nesk {

using namespace toolkit;

namespace {

// The rows the regular layout lists, whatever the family.
constexpr std::size_t listedRows = 4;

// A circular button that opens the main application in the action's mode.
View button(LaunchAction action, const LauncherPalette& palette, bool fullColor) {
    // The colours are chosen here and not by LauncherColors, whose talk disc is a translucent
    // white for use over the gradient. On this widget's plain surface talk needs a solid accent
    // disc under its white glyph.
    const bool talk = action == LaunchAction::talk;
    return Link(widgetURL(action).absoluteString(),
                LauncherLook::icon(action)
                    .font(Font::system(14, Font::Weight::bold))
                    .foregroundStyle(!fullColor ? Color::primary : talk ? Color::white : palette.accent())
                    .frame(32, 32)
                    .background(Circle().fill(!fullColor ? Color::white.opacity(0.16) : talk ? palette.accent() : palette.accentFill()))
                    .widgetAccentable(true))
        .accessibilityLabel(LauncherLook::accessibilityLabel(action));
}

// The buttons hold glyphs on discs, so an explicit guide stands in for their text baseline: half
// the height plus 6. At 32 points high that is 22 from the top, which puts the discs' centre 6
// points above the title's baseline. The spacer pushes the pair to the trailing edge.
View header(const NowSnapshot& snapshot, const LauncherPalette& palette, bool fullColor) {
    return HStack(VerticalAlignment::firstTextBaseline, 6, {
        NowTexts::title(palette, fullColor),
        NowTexts::count(snapshot.count, palette, fullColor),
        Spacer(0),
        HStack(VerticalAlignment::center, 8, {
            button(LaunchAction::add, palette, fullColor),
            button(LaunchAction::talk, palette, fullColor),
        })
            .alignmentGuide(VerticalAlignment::firstTextBaseline, ViewDimensions::height / 2 + 6),
    });
}

// An overdue ring differs in width as well as colour, 1.8 against 1.5, so it stays distinct when
// both rings take the secondary style. The annotation has the higher layout priority, so a long
// title gives way first. Combining the children makes the row one accessibility element.
View rowLine(const NowSnapshot::Row& row, const LauncherPalette& palette, bool fullColor) {
    const bool overdue = row.kind == NowSnapshot::Kind::overdue;
    const bool dark = palette.dark;
    return HStack(VerticalAlignment::center, 10, {
        Circle()
            .strokeBorder(!fullColor ? Color::secondary : overdue ? palette.accent() : palette.inkTertiary(), overdue ? 1.8 : 1.5)
            .frame(18, 18),
        Text(Verbatim(row.title))
            .font(Font::subheadline)
            .foregroundStyle(fullColor ? palette.ink() : Color::primary)
            .lineLimit(1)
            .privacySensitive(true),
        Spacer(4),
        !row.meta ? EmptyView()
                  : Text(Verbatim(*row.meta))
                        .font(Font::footnote.weight(Font::Weight::medium))
                        .foregroundStyle(fullColor ? metaColor(row.kind, dark) : Color::secondary)
                        .lineLimit(1)
                        .layoutPriority(1),
    })
        .accessibilityElement(AccessibilityChildBehavior::combine);
}

View rowList(const NowSnapshot& snapshot, const LauncherPalette& palette, bool fullColor) {
    // Asking a span for more elements than it has is undefined, hence the minimum: 2 rows give 2,
    // 7 rows give 4. The span refers to the snapshot's rows and copies none.
    const auto firstRows = std::span(snapshot.rows).first(std::min(listedRows, snapshot.rows.size()));
    return VStack(HorizontalAlignment::leading, 5, {
        ForEach(firstRows, [](const NowSnapshot::Row& row) { return row.id.uuidString(); },
                [&](const NowSnapshot::Row& row) { return rowLine(row, palette, fullColor); }),
    });
}

}  // namespace

View NowWidgetView::body() const {
    const bool dark = *scheme == ColorScheme::dark;
    const bool fullColor = *mode == WidgetRenderingMode::fullColor;
    const LauncherPalette palette{dark};

    // Two spacers centre the empty state in the height left under the header; the row list has one
    // below it only, so it stays at the top.
    return VStack(HorizontalAlignment::leading, 6, {
               header(snapshot, palette, fullColor),
               snapshot.rows.empty()
                   ? Group({Spacer(0), NowTexts::emptyState(palette, fullColor), Spacer(0)})
                   : Group({rowList(snapshot, palette, fullColor), Spacer(0)}),
           })
        .frame(Frame::fill(Alignment::topLeading));
}

}  // namespace nesk
