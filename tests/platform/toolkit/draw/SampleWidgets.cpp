/*
 * Builds widget trees with fixed sample data, and a list of adjustable length. Each widget struct
 * turns its data into a view in body(), reading colour scheme and rendering mode through its
 * Environment members, so one value can be drawn under several environments. sampleWidgets() fills
 * the structs and pairs each with the environment it is meant for; the caller has to resolve and
 * draw a view with that same environment. Text, icons and row rings use their own colours in full
 * colour mode only, and otherwise fall back to primary and secondary.
 */
#include "SampleWidgets.hpp"

#include "toolkit/Toolkit.hpp"

using namespace toolkit;

namespace {

// Dividing by 255.0 keeps the fraction: 133 becomes about 0.52, where integer division would give
// 0. Nothing is clamped here, so callers keep to 0 to 255.
Color rgb(int r, int g, int b) { return Color(r / 255.0, g / 255.0, b / 255.0); }

// Shared by the launcher tile and the warm card. The stops run in ascending order from 0 to 1, and
// the middle one is the same orange as the list's accent in the light scheme.
const LinearGradient warm{{{{rgb(247, 133, 58), 0.0}, {rgb(232, 89, 12), 0.55}, {rgb(217, 76, 8), 1.0}}}, UnitPoint::top, UnitPoint::bottom};

struct Row {
    // Identifies the row in ForEach, so it has to be unique within a list; titles may repeat.
    std::string id;
    std::string title;
    // An empty string leaves the trailing text out of the row.
    std::string meta;
    // Gives the ring and the trailing text their warning colours in full colour mode, and a
    // thicker ring in every mode.
    bool late;
};

struct ListWidget {
    Environment<ColorScheme> scheme;
    Environment<WidgetRenderingMode> mode;
    std::vector<Row> rows;
    // Shown beside the heading and set apart from rows, so it may be larger than the number of
    // rows listed. Zero hides it.
    int count = 0;

    View body() const {
        // Besides the text colours, this picks the container background, which follows the scheme
        // in every rendering mode.
        const bool dark = *scheme == ColorScheme::dark;
        const bool full = *mode == WidgetRenderingMode::fullColor;
        // The mode is tested before the scheme: outside full colour, light and dark give the same
        // primary ink.
        const Color ink = full ? (dark ? rgb(242, 240, 235) : rgb(27, 26, 23)) : Color::primary;
        const Color quiet = full ? (dark ? rgb(142, 138, 131) : rgb(133, 129, 122)) : Color::secondary;
        const Color accent = dark ? rgb(240, 100, 24) : rgb(232, 89, 12);
        // The order of modifiers matters: the disc is put behind the 32 by 32 frame, so it has
        // that size whatever the glyph measures. The label gives accessibility a name for what is
        // otherwise only an icon.
        auto button = [&](const std::string& url, View glyph, Color glyphColor, Color disc, const char* label) {
            return Link(url, glyph.font(Font::system(14, Font::Weight::bold))
                                 .foregroundStyle(full ? glyphColor : Color::primary)
                                 .frame(32, 32)
                                 .background(Circle().fill(full ? disc : Color::white.opacity(0.16)))
                                 .widgetAccentable())
                .accessibilityLabel(Verbatim(label));
        };
        // The header aligns its children on the first text baseline, but the button pair holds
        // only icons, so it supplies a guide of its own: half its height plus 6. With buttons 32
        // high that is 22, which puts the baseline of "Today" 6 below the middle of the discs. The
        // last spacer takes the leftover height and keeps the rows up under the header.
        return VStack(HorizontalAlignment::leading, 6,
                      {
                          HStack(VerticalAlignment::firstTextBaseline, 6,
                                 {
                                     Text(Verbatim("Today")).font(Font::custom("InstrumentSerif-Regular", 24, relativeTo(TextStyle::title))).foregroundStyle(ink),
                                     count > 0 ? Text(LocalizedKey("%lld"), count).font(Font::subheadline).foregroundStyle(quiet) : EmptyView(),
                                     Spacer(0),
                                     HStack(VerticalAlignment::center, 8,
                                            {button("app://add", Image("sample.plus"), accent, dark ? rgb(58, 34, 22) : rgb(252, 230, 218), "Add"),
                                             button("app://talk", Image(SystemName("mic.fill")), Color::white, accent, "Talk")})
                                         .alignmentGuide(VerticalAlignment::firstTextBaseline, ViewDimensions::height / 2 + 6),
                                 }),
                          VStack(HorizontalAlignment::leading, 5,
                                 {ForEach(rows, [](const Row& r) { return r.id; },
                                          [&](const Row& r) {
                                              StrokeStyle ring;
                                              // The width differs in every mode, so a late row
                                              // still stands out where its colour is dropped.
                                              ring.lineWidth = r.late ? 1.8 : 1.5;
                                              // The trailing text has the higher layout priority,
                                              // so a long title gives way before "Oct 13" does.
                                              // Only the title is marked privacy sensitive; a
                                              // redacted list still shows the trailing text.
                                              // Combining the children makes the row a single
                                              // accessibility element.
                                              return HStack(VerticalAlignment::center, 10,
                                                            {Circle().strokeBorder(full ? (r.late ? accent : quiet) : Color::secondary, ring).frame(18, 18),
                                                             Text(Verbatim(r.title)).font(Font::subheadline).foregroundStyle(ink).lineLimit(1).privacySensitive(),
                                                             Spacer(4),
                                                             r.meta.empty() ? EmptyView()
                                                                            : Text(Verbatim(r.meta)).font(Font::footnote.weight(Font::Weight::medium))
                                                                                  .foregroundStyle(full ? (r.late ? (dark ? rgb(255, 107, 107) : rgb(201, 42, 42)) : quiet) : Color::secondary)
                                                                                  .lineLimit(1)
                                                                                  .layoutPriority(1)})
                                                  .accessibilityElement(AccessibilityChildBehavior::combine);
                                          })}),
                          Spacer(0),
                      })
            .frame(Frame::fill(Alignment::topLeading))
            .containerBackground(dark ? rgb(29, 28, 25) : Color::white);
    }
};

// The whole tile is one target with one URL. Its children are ignored for accessibility and
// replaced by the fixed label "Talk", so a changed title or subtitle does not alter what is
// announced.
struct LauncherTile {
    Environment<WidgetRenderingMode> mode;
    Environment<ColorScheme> scheme;
    std::string title;
    std::string subtitle;

    View body() const {
        const bool full = *mode == WidgetRenderingMode::fullColor;
        // Each text stays on one line and may shrink first: the title from 30 down to 21 (0.7),
        // the subtitle to 0.85 of its size. In full colour the gradient is used in both schemes;
        // in the other modes the scheme chooses a plain background.
        return VStack(HorizontalAlignment::leading, 0,
                      {Image(SystemName("mic.fill"))
                           .font(Font::system(19, Font::Weight::semibold))
                           .foregroundStyle(full ? Color::white : Color::primary)
                           .frame(44, 44)
                           .background(Circle().fill(Color::white.opacity(full ? 0.22 : 0.16)))
                           .widgetAccentable(),
                       Spacer(4),
                       Text(Verbatim(title)).font(Font::custom("InstrumentSerif-Regular", 30, relativeTo(TextStyle::title)))
                           .foregroundStyle(full ? Color::white : Color::primary).lineLimit(1).minimumScaleFactor(0.7),
                       Text(Verbatim(subtitle)).font(Font::footnote).foregroundStyle(full ? Color::white.opacity(0.85) : Color::secondary)
                           .lineLimit(1).minimumScaleFactor(0.85)})
            .frame(Frame::fill(Alignment::leading))
            .accessibilityElement(AccessibilityChildBehavior::ignore)
            .accessibilityLabel(Verbatim("Talk"))
            .accessibilityAddTraits(AccessibilityTraits::isButton)
            .widgetURL("app://talk")
            .containerBackground(full ? ShapeStyle(warm) : ShapeStyle(*scheme == ColorScheme::dark ? rgb(29, 28, 25) : Color::white));
    }
};

// Unlike the launcher tile, this widget has two targets: each card is a link with its own URL.
struct CardPair {
    Environment<ColorScheme> scheme;
    Environment<WidgetRenderingMode> mode;

    View body() const {
        const bool dark = *scheme == ColorScheme::dark;
        const bool full = *mode == WidgetRenderingMode::fullColor;
        // The title doubles as the accessibility label, while the subtitle is drawn but not
        // announced. In modes other than full colour warmCard has no effect, and both cards get
        // the same colours.
        auto card = [&](const std::string& url, View icon, const char* title, const char* subtitle, bool warmCard) {
            const Color content = full ? (warmCard ? Color::white : (dark ? rgb(242, 240, 235) : rgb(27, 26, 23))) : Color::primary;
            // Each arm is wrapped in ShapeStyle because a conditional expression needs one common
            // type, and a gradient and a colour are different types.
            const ShapeStyle fill = full ? (warmCard ? ShapeStyle(warm) : ShapeStyle(dark ? rgb(29, 28, 25) : Color::white)) : ShapeStyle(Color::white.opacity(0.1));
            // Padding comes before the frame and the background, so the fill reaches the card's
            // edge while the content stays 12 inside it.
            return Link(url, VStack(HorizontalAlignment::leading, 0,
                                    {icon.font(Font::system(16, Font::Weight::semibold)).foregroundStyle(full && !warmCard ? rgb(232, 89, 12) : content)
                                         .frame(36, 36).background(Circle().fill(full ? (warmCard ? Color::white.opacity(0.22) : rgb(252, 230, 218)) : Color::white.opacity(0.16)))
                                         .widgetAccentable(),
                                     Spacer(4),
                                     Text(Verbatim(title)).font(Font::custom("InstrumentSerif-Regular", 24, relativeTo(TextStyle::title))).foregroundStyle(content)
                                         .lineLimit(1).minimumScaleFactor(0.7),
                                     Text(Verbatim(subtitle)).font(Font::caption).foregroundStyle(full ? ShapeStyle(content.opacity(0.85)) : ShapeStyle(Color::secondary))
                                         .lineLimit(1).minimumScaleFactor(0.8)})
                                 .padding(EdgeInsets::all(12))
                                 .frame(Frame::fill(Alignment::leading))
                                 .background(ContainerRelativeShape().fill(fill)))
                .accessibilityElement(AccessibilityChildBehavior::ignore)
                .accessibilityLabel(Verbatim(title))
                .accessibilityAddTraits(AccessibilityTraits::isButton);
        };
        return HStack(VerticalAlignment::center, 10,
                      {card("app://add", Image("sample.plus"), "Add", "Opens the panel, keyboard ready", false),
                       card("app://talk", Image(SystemName("mic.fill")), "Just say it", "Listening right away", true)})
            .frame(Frame::fill())
            .containerBackground(dark ? rgb(19, 18, 16) : rgb(246, 244, 239));
    }
};

// Fields not set here keep their defaults. Redaction affects only views marked privacy sensitive,
// which in these samples are the row titles.
EnvironmentValues environment(WidgetFamily family, ColorScheme scheme, WidgetRenderingMode mode, bool redact = false) {
    EnvironmentValues values;
    values.widgetFamily = family;
    values.colorScheme = scheme;
    values.widgetRenderingMode = mode;
    values.redactPrivacySensitive = redact;
    return values;
}

// The rows cover a late one, one with letters outside ASCII and two without trailing text.
// sampleWidgets() cuts off the fifth.
std::vector<Row> sampleRows() {
    return {{"1", "Call the plumber about the kitchen sink", "Oct 13", true},
            {"2", "Pick up the dry cleaning", "18:00", false},
            {"3", "Zażółć gęślą jaźń", "Kraków", false},
            {"4", "Send the slides to Maya", "", false},
            {"5", "Not shown: a fifth row", "", false}};
}

}  // namespace

View listWidget(int rows, const std::string& title) {
    ListWidget list;
    // Ids come from the index, so they stay unique although all titles are equal. Three rows get
    // "Oct 13", "18:00" and "Oct 13", the first of them late. Zero rows gives an empty list with
    // no number in the header.
    for (int i = 0; i < rows; ++i) list.rows.push_back({std::to_string(i), title, i % 2 ? "18:00" : "Oct 13", i == 0});
    list.count = rows;
    return list;
}

std::vector<SampleWidget> sampleWidgets() {
    ListWidget list;
    list.rows = sampleRows();
    // Four rows remain while the header count is set to 7, so the sample shows a list that is
    // longer than what it displays.
    list.rows.resize(4);
    list.count = 7;
    LauncherTile tile;
    tile.title = "Just say it";
    tile.subtitle = "Listening right away";
    // Uses long strings so that the one-line limits and minimum scale factors of the tile come
    // into play.
    LauncherTile longTile;
    longTile.title = "Powiedz po prostu, a my zapiszemy";
    longTile.subtitle = "Słuchamy od razu, bez czekania na nic";
    // The names become file names in the render demo, so they must be unique and valid there. The
    // first three entries use the same list and differ only in environment, so differences between
    // their images come from scheme, mode or redaction.
    return {
        {"list-medium-light", list, environment(WidgetFamily::systemMedium, ColorScheme::light, WidgetRenderingMode::fullColor)},
        {"list-medium-dark-redacted", list, environment(WidgetFamily::systemMedium, ColorScheme::dark, WidgetRenderingMode::fullColor, true)},
        {"list-medium-accented", list, environment(WidgetFamily::systemMedium, ColorScheme::light, WidgetRenderingMode::accented)},
        {"tile-small-light", tile, environment(WidgetFamily::systemSmall, ColorScheme::light, WidgetRenderingMode::fullColor)},
        {"tile-small-long-vibrant", longTile, environment(WidgetFamily::systemSmall, ColorScheme::dark, WidgetRenderingMode::vibrant)},
        {"cards-medium-light", CardPair{}, environment(WidgetFamily::systemMedium, ColorScheme::light, WidgetRenderingMode::fullColor)},
    };
}

// The path is fixed when the program is compiled, so the folder has to exist at that place when
// the samples are drawn.
std::string sampleResourcesDirectory() { return TOOLKIT_SAMPLE_RESOURCES; }
