/*
 * Builds the gallery's pictures in memory and draws none of them: callers lay out and render the
 * views. A widget's content builder is called with a fixed date and, for the Now widget, a
 * snapshot; throughTheArchive() then turns the view into a resolved one under the environment that
 * is stored beside it. widgetGallery() runs through the fixed list of combinations, while
 * nowWidgetPicture() makes a single picture from an example file. The names widgetGallery() gives
 * must stay unique, since callers use them as file names and to find reference images.
 */
#include "WidgetGallery.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "NeskWidgets/AddAndTalkWidget.hpp"
#include "NeskWidgets/AddWidget.hpp"
#include "NeskWidgets/BuiltInSnapshots.hpp"
#include "NeskWidgets/NowWidget.hpp"
#include "NeskWidgets/TalkWidget.hpp"
#include "foundation/LocalizedString.hpp"
#include "toolkit/archive/Archive.hpp"

using namespace toolkit;

namespace {

// Everything but systemSmall is called medium, so a further family would need its own name here or
// its pictures would share names with the medium ones.
const char* familyName(WidgetFamily family) { return family == WidgetFamily::systemSmall ? "small" : "medium"; }
const char* schemeName(ColorScheme scheme) { return scheme == ColorScheme::dark ? "dark" : "light"; }
const char* modeName(WidgetRenderingMode mode) {
    switch (mode) {
        case WidgetRenderingMode::fullColor: return "full-color";
        case WidgetRenderingMode::accented: return "accented";
        case WidgetRenderingMode::vibrant: return "vibrant";
    }
    // Reached only by a value outside the three cases; with no default label, compilers can warn
    // when a new mode is left out of the switch.
    return "?";
}

// Fields not set here keep the defaults of EnvironmentValues, so pictures differ only in these
// five.
EnvironmentValues values(WidgetFamily family, ColorScheme scheme, WidgetRenderingMode mode, std::string locale = "en",
                         bool redacted = false) {
    EnvironmentValues v;
    v.widgetFamily = family;
    v.colorScheme = scheme;
    v.widgetRenderingMode = mode;
    v.locale = std::move(locale);
    v.redactPrivacySensitive = redacted;
    return v;
}

nesk::NowSnapshot example(const std::string& file) {
    // A file that cannot be opened is not reported here: it leaves the text empty, and that goes
    // to decodeJSON() like any other content.
    std::ifstream in(std::filesystem::path(NESK_EXAMPLES_DIR) / file);
    std::stringstream text;
    text << in.rdbuf();
    auto snapshot = nesk::NowSnapshot::decodeJSON(text.str());
    // Throwing stops the whole gallery instead of leaving out one picture unnoticed.
    if (!snapshot) throw std::runtime_error("examples/" + file + " does not decode");
    return *snapshot;
}

// The content builder's view, evaluated and archived as the extension sends it, read back as the host does.
std::shared_ptr<const ResolvedView> throughTheArchive(const View& view, const EnvironmentValues& environment) {
    const std::string archived = widgetkit::ViewArchiving<View>::archive(view, {environment, galleryResources()});
    return std::make_shared<const ResolvedView>(unarchive(archived).value());
}

// A snapshot as the main application would publish it in `locale`: its texts from the extension's table
// for that language (the sample's texts are keys of the table).
nesk::NowSnapshot translated(nesk::NowSnapshot snapshot, const std::string& locale) {
    const auto translate = [&](const std::string& text) { return foundation::LocalizedString::lookup(text, locale, galleryResources()); };
    // Only the row titles and the next line are looked up; the other fields stay as they are. The
    // snapshot is a copy, so the caller's keeps its own texts.
    for (auto& row : snapshot.rows) row.title = translate(row.title);
    if (snapshot.next) snapshot.next = translate(*snapshot.next);
    return snapshot;
}

}  // namespace

// The path is fixed at build time. The archive step and the lookup in translated() use the same
// folder that callers hand to the drawing library, so the string tables agree.
std::string galleryResources() { return NESK_BUNDLE_RESOURCES; }

// The picture's name is the file name with its extension, unlike the composed names of
// widgetGallery(). An example that does not decode throws.
GalleryPicture nowWidgetPicture(const std::string& file, WidgetFamily family, std::vector<std::size_t> rowOrder, ColorScheme scheme,
                                WidgetRenderingMode mode) {
    nesk::NowSnapshot snapshot = example(file);
    if (!rowOrder.empty()) {
        // The rows are copied before the list is cleared, because the new list is filled from
        // them. {1, 0, 2, 3} puts the second row first, {2} keeps the third row alone, and an
        // index given twice repeats its row.
        const auto rows = snapshot.rows;
        snapshot.rows.clear();
        for (std::size_t index : rowOrder) snapshot.rows.push_back(rows.at(index));
    }
    const EnvironmentValues environment = values(family, scheme, mode);
    // A constant date instead of the clock, so that the same input gives the same picture on any
    // day.
    const auto content = nesk::NowWidget{}.body().content({foundation::Date{787233600}, snapshot});
    return {file, environment, throughTheArchive(content, environment)};
}

std::vector<GalleryPicture> widgetGallery() {
    const auto now = nesk::NowWidget{}.body();
    const auto add = nesk::AddWidget{}.body();
    const auto talk = nesk::TalkWidget{}.body();
    const auto both = nesk::AddAndTalkWidget{}.body();
    const foundation::Date date{787233600};

    std::vector<GalleryPicture> gallery;
    // The view is resolved with the very environment stored in the picture, so a caller that lays
    // it out with picture.environment uses the same family, scheme, mode and locale.
    auto picture = [&](std::string name, const View& view, const EnvironmentValues& environment) {
        gallery.push_back({std::move(name), environment, throughTheArchive(view, environment)});
    };
    const ColorScheme schemes[] = {ColorScheme::light, ColorScheme::dark};
    const WidgetRenderingMode modes[] = {WidgetRenderingMode::fullColor, WidgetRenderingMode::accented, WidgetRenderingMode::vibrant};
    const WidgetFamily nowFamilies[] = {WidgetFamily::systemSmall, WidgetFamily::systemMedium};

    // Every widget, family, scheme and mode: the Now widget with its sample snapshot.
    for (ColorScheme scheme : schemes) {
        // Five pictures for each look: two of the Now widget and one of each other widget, so 2
        // schemes by 3 modes give 30.
        for (WidgetRenderingMode mode : modes) {
            // For light and full colour this is "light-full-color", which makes names such as
            // "now-small-light-full-color".
            const std::string look = std::string(schemeName(scheme)) + "-" + modeName(mode);
            for (WidgetFamily family : nowFamilies) {
                picture("now-" + std::string(familyName(family)) + "-" + look, now.content({date, nesk::sampleSnapshot()}),
                        values(family, scheme, mode));
            }
            picture("add-small-" + look, add.content({date}), values(WidgetFamily::systemSmall, scheme, mode));
            picture("talk-small-" + look, talk.content({date}), values(WidgetFamily::systemSmall, scheme, mode));
            picture("both-medium-" + look, both.content({date}), values(WidgetFamily::systemMedium, scheme, mode));
        }
    }

    // The Now widget with each example snapshot, in the tinted modes with every script, redacted, in Polish
    // and in Hebrew.
    for (WidgetFamily family : nowFamilies) {
        const std::string prefix = "now-" + std::string(familyName(family)) + "-";
        // Each name is both part of the file read and the end of the picture's name: "seven-rows"
        // reads now-seven-rows.json and gives "now-small-light-seven-rows". The "every-" in a name
        // also counts: the test that no English text is cut skips pictures that contain it.
        for (const char* name : {"empty", "every-kind", "every-script", "seven-rows"}) {
            const nesk::NowSnapshot snapshot = example("now-" + std::string(name) + ".json");
            for (ColorScheme scheme : schemes) {
                picture(prefix + schemeName(scheme) + "-" + name, now.content({date, snapshot}),
                        values(family, scheme, WidgetRenderingMode::fullColor));
            }
        }
        // Emoji, which the tinted modes draw as masks.
        const nesk::NowSnapshot scripts = example("now-every-script.json");
        // The loop above has drawn this example in full colour only; these two add accented in
        // light and vibrant in dark.
        picture(prefix + "light-every-script-accented", now.content({date, scripts}), values(family, ColorScheme::light, WidgetRenderingMode::accented));
        picture(prefix + "dark-every-script-vibrant", now.content({date, scripts}), values(family, ColorScheme::dark, WidgetRenderingMode::vibrant));
        // The locale is spelled out only because the redaction flag comes after it.
        picture(prefix + "light-redacted", now.content({date, nesk::sampleSnapshot()}),
                values(family, ColorScheme::light, WidgetRenderingMode::fullColor, "en", true));
        // This example goes in with the texts of its file, not through translated(); only the
        // environment is set to Polish.
        picture(prefix + "dark-pl", now.content({date, example("now-typical.json")}),
                values(family, ColorScheme::dark, WidgetRenderingMode::fullColor, "pl"));
        picture(prefix + "light-pl-empty", now.content({date, nesk::emptySnapshot()}),
                values(family, ColorScheme::light, WidgetRenderingMode::fullColor, "pl"));
    }
    // Hebrew, right to left: the layout mirrored, the texts from the Hebrew table.
    const nesk::NowSnapshot hebrew = translated(nesk::sampleSnapshot(), "he");
    // The snapshot was translated with the same "he" that the environment gets; the two must
    // agree, or the titles would be in another language than the widget around them.
    picture("now-medium-light-he", now.content({date, hebrew}), values(WidgetFamily::systemMedium, ColorScheme::light, WidgetRenderingMode::fullColor, "he"));
    picture("now-small-dark-he", now.content({date, hebrew}), values(WidgetFamily::systemSmall, ColorScheme::dark, WidgetRenderingMode::fullColor, "he"));
    picture("now-medium-dark-accented-he", now.content({date, hebrew}), values(WidgetFamily::systemMedium, ColorScheme::dark, WidgetRenderingMode::accented, "he"));
    // These widgets take only a date and no snapshot, so the environment's locale alone chooses
    // their language.
    picture("add-small-light-he", add.content({date}), values(WidgetFamily::systemSmall, ColorScheme::light, WidgetRenderingMode::fullColor, "he"));
    picture("talk-small-dark-he", talk.content({date}), values(WidgetFamily::systemSmall, ColorScheme::dark, WidgetRenderingMode::fullColor, "he"));
    picture("both-medium-light-he", both.content({date}), values(WidgetFamily::systemMedium, ColorScheme::light, WidgetRenderingMode::fullColor, "he"));
    picture("add-small-light-pl", add.content({date}), values(WidgetFamily::systemSmall, ColorScheme::light, WidgetRenderingMode::fullColor, "pl"));
    picture("talk-small-light-pl", talk.content({date}), values(WidgetFamily::systemSmall, ColorScheme::light, WidgetRenderingMode::fullColor, "pl"));
    picture("both-medium-dark-pl", both.content({date}), values(WidgetFamily::systemMedium, ColorScheme::dark, WidgetRenderingMode::fullColor, "pl"));
    return gallery;
}
