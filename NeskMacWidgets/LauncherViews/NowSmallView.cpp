#include "LauncherViews/NowSmallView.hpp"

#include <string>

#include "LauncherViews/LauncherPalette.hpp"
#include "LauncherViews/MetaColor.hpp"
#include "LauncherViews/NowTexts.hpp"

namespace nesk {

using namespace toolkit;

namespace {

// Put in front of an overdue row's annotation as it stands, in every language.
constexpr const char* overduePrefix = "Overdue since ";

// The first row's title, its annotation, and the next line ending the column; the free height goes to
// the spacer above the title and the one below the annotation.
View firstRowBlock(const NowSnapshot& snapshot, const LauncherPalette& palette, bool fullColor) {
    const NowSnapshot::Row& row = snapshot.rows.front();
    const bool overdue = row.kind == NowSnapshot::Kind::overdue;
    return Group({
        Spacer(6),
        Text(Verbatim(row.title))
            .font(Font::subheadline.weight(Font::Weight::semibold))
            .foregroundStyle(fullColor ? palette.ink() : Color::primary)
            .lineLimit(2)
            .privacySensitive(true),
        !row.meta ? EmptyView()
                  : Text(Verbatim(overdue ? overduePrefix + *row.meta : *row.meta))
                        .font(Font::caption.weight(Font::Weight::medium))
                        .foregroundStyle(fullColor ? metaColor(row.kind, palette.dark) : Color::secondary)
                        .lineLimit(1),
        Spacer(0),
        !snapshot.next ? EmptyView()
                       : Text(Verbatim(*snapshot.next))
                             .font(Font::caption)
                             .foregroundStyle(fullColor ? palette.inkSecondary() : Color::secondary)
                             .lineLimit(1),
    });
}

}  // namespace

View NowSmallView::body() const {
    const bool dark = *scheme == ColorScheme::dark;
    const bool fullColor = *mode == WidgetRenderingMode::fullColor;
    const LauncherPalette palette{dark};

    return VStack(HorizontalAlignment::leading, 4, {
               HStack(VerticalAlignment::firstTextBaseline, 6, {
                   NowTexts::title(palette, fullColor),
                   NowTexts::count(snapshot.count, palette, fullColor),
               }),
               snapshot.rows.empty()
                   ? Group({Spacer(0), NowTexts::emptyState(palette, fullColor), Spacer(0)})
                   : firstRowBlock(snapshot, palette, fullColor),
           })
        .frame(Frame::fill(Alignment::topLeading));
}

}  // namespace nesk
