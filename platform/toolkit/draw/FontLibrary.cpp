#include "FontLibrary.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <pango/pangofc-fontmap.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/metrics/Typography.hpp"

namespace toolkit {

namespace {

constexpr const char* systemFamily = "Inter";
constexpr const char* serifFamily = "DejaVu Serif";
// The faces for the scripts the system and the custom faces lack, of the same family as the system
// face (Noto Sans, a humanist sans like Inter, where DejaVu Sans would set Hebrew and Arabic heavier and
// wider beside it) and, for the serif design, its serif cut; named before fontconfig's own fallbacks.
constexpr const char* sansScripts = "Noto Sans Hebrew,Noto Sans Arabic";
constexpr const char* serifScripts = "Noto Serif Hebrew,Noto Naskh Arabic";
constexpr const char* monospacedFamily = "DejaVu Sans Mono";
constexpr const char* symbolFamily = "Material Symbols Rounded";
// Longest text handed to Pango, in bytes. If a two-byte character occupies offsets 1999 and 2000,
// the byte at 2000 is a continuation byte, so the cut steps back to 1999 and drops the character
// whole.
constexpr std::size_t maxTextBytes = 2000;

PangoWeight pangoWeight(Font::Weight weight) {
    switch (weight) {
        case Font::Weight::ultraLight: return PANGO_WEIGHT_ULTRALIGHT;
        case Font::Weight::thin: return PANGO_WEIGHT_THIN;
        case Font::Weight::light: return PANGO_WEIGHT_LIGHT;
        case Font::Weight::regular: return PANGO_WEIGHT_NORMAL;
        case Font::Weight::medium: return PANGO_WEIGHT_MEDIUM;
        case Font::Weight::semibold: return PANGO_WEIGHT_SEMIBOLD;
        case Font::Weight::bold: return PANGO_WEIGHT_BOLD;
        case Font::Weight::heavy: return PANGO_WEIGHT_HEAVY;
        case Font::Weight::black: return PANGO_WEIGHT_ULTRAHEAVY;
    }
    return PANGO_WEIGHT_NORMAL;
}

// The wght axis value of the symbol font for a weight (the font spans 100 to 700).
int symbolWeight(Font::Weight weight) {
    switch (weight) {
        case Font::Weight::ultraLight: return 100;
        case Font::Weight::thin: return 200;
        case Font::Weight::light: return 300;
        case Font::Weight::regular: return 400;
        case Font::Weight::medium: return 500;
        case Font::Weight::semibold: return 600;
        // The three heaviest weights share 700, the end of the axis, so they look alike in
        // symbols.
        case Font::Weight::bold:
        case Font::Weight::heavy:
        case Font::Weight::black: return 700;
    }
    return 400;
}

// The family of the first face whose `property` is `name`, or empty.
std::string familyWith(FcConfig* config, const char* property, const std::string& name) {
    // FcFontList returns only fonts that match the pattern and substitutes nothing, so an empty
    // result really means no such face. The string it yields belongs to the font set, hence the
    // copy before the handles release it.
    std::string family;
    FcPatternHandle pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), property, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSetHandle objects(FcObjectSetBuild(FC_FAMILY, nullptr));
    FcFontSetHandle fonts(FcFontList(config, pattern.get(), objects.get()));
    FcChar8* value = nullptr;
    if (fonts && fonts->nfont > 0 && FcPatternGetString(fonts->fonts[0], FC_FAMILY, 0, &value) == FcResultMatch) {
        family = reinterpret_cast<const char*>(value);
    }
    return family;
}

// The symbol font comes with this library: found from the library's own file (the one holding `anchor`).
std::string symbolFontPath() {
    // Static so that its address lies inside the loaded library; a local would sit on the stack,
    // where dladdr finds no library. If the reported path is not absolute, the configured path is
    // returned as it stands.
    static const char anchor = 0;
    Dl_info info{};
    if (::dladdr(&anchor, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] != '/') return TOOLKIT_SYMBOL_FONT_FROM_LIBRARY;
    return (std::filesystem::path(info.dli_fname).parent_path() / TOOLKIT_SYMBOL_FONT_FROM_LIBRARY).lexically_normal().string();
}

// The byte index in the layout's text of the first character Pango's end ellipsis stands for, or -1
// when nothing was cut.
int ellipsisStart(PangoLayout* layout) {
    if (!pango_layout_is_ellipsized(layout)) return -1;
    for (GSList* lines = pango_layout_get_lines_readonly(layout); lines; lines = lines->next) {
        for (GSList* runs = static_cast<PangoLayoutLine*>(lines->data)->runs; runs; runs = runs->next) {
            const PangoItem* item = static_cast<PangoGlyphItem*>(runs->data)->item;
            if (item->analysis.flags & PANGO_ANALYSIS_FLAG_IS_ELLIPSIS) return item->offset;
        }
    }
    return -1;
}

// Pango cuts a text at a character, so a cut after a word keeps the space that followed it before the
// ellipsis ("closes for …"). Such a layout is set again with the text up to its last word and an
// ellipsis of its own ("closes for…"), which takes less room than the space and Pango's ellipsis did.
void dropSpaceBeforeEllipsis(PangoLayout* layout) {
    const int cut = ellipsisStart(layout);
    if (cut <= 0) return;
    const char* text = pango_layout_get_text(layout);
    const char* end = text + cut;
    while (end > text) {
        const char* previous = g_utf8_find_prev_char(text, end);
        if (!previous || !g_unichar_isspace(g_utf8_get_char(previous))) break;
        end = previous;
    }
    if (end == text + cut || end == text) return;
    const std::string shown = std::string(text, end) + "\u2026";
    pango_layout_set_text(layout, shown.data(), static_cast<int>(shown.size()));
}

}  // namespace

FontLibrary::FontLibrary() {
    // This configuration is separate from the process's current one, so fonts added here stay out
    // of other Fontconfig users' sight. The symbol font goes in before Pango receives the
    // configuration; a later addition has to announce the change, as addFontFile does. A missing
    // symbol font only clears the flag, and text still works.
    config_.reset(FcInitLoadConfigAndFonts());
    if (!config_) return;
    const std::string symbolFont = symbolFontPath();
    symbolFont_ = FcConfigAppFontAddFile(config_.get(), reinterpret_cast<const FcChar8*>(symbolFont.c_str())) != 0;
    fontMap_.reset(pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT));
    if (!fontMap_) return;
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_.get()), config_.get());
    context_.reset(pango_font_map_create_context(fontMap_.get()));
    // Points are pixels at 72 dpi; metrics unhinted so that sizes do not depend on the drawing scale.
    pango_cairo_context_set_resolution(context_.get(), 72);
    CairoFontOptions options(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context_.get(), options.get());
    // Keeps fractional glyph positions; rounding them would undo the unhinted metrics and make
    // widths depend on scale.
    pango_context_set_round_glyph_positions(context_.get(), FALSE);
    // Each paragraph takes its direction from its first strong letter (the layouts set auto_dir), and
    // starts from that side; a paragraph with no strong letter (digits) runs left to right, whatever
    // the layout's direction.
    pango_context_set_base_dir(context_.get(), PANGO_DIRECTION_LTR);
}

FontLibrary::~FontLibrary() {
    // Users go before what they use: context, font map, configuration. The folder is deleted last
    // because the configuration refers to the files in it.
    context_.reset();
    fontMap_.reset();
    config_.reset();
    if (!unwrapped_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(unwrapped_, ignored);
    }
}

// Decodes the font in memory with FreeType, then writes it to a numbered file in the temporary
// folder. Any failure gives an empty string. The face lives in an inner scope so that it is
// released before the FreeType library, which would otherwise destroy it first.
std::string FontLibrary::unwrapWebFont(const std::string& path) {
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0) return {};
    FreeTypeLibrary library(rawLibrary);
    std::vector<unsigned char> sfnt;
    FT_Face rawFace = nullptr;
    if (FT_New_Face(library.get(), path.c_str(), 0, &rawFace) == 0) {
        FreeTypeFace face(rawFace);
        FT_ULong length = 0;
        // Tag 0 is the whole font as FreeType holds it: for a web font, the decoded plain font.
        if (FT_Load_Sfnt_Table(face.get(), 0, 0, nullptr, &length) == 0 && length > 12 && length < (64u << 20)) {
            sfnt.resize(length);
            if (FT_Load_Sfnt_Table(face.get(), 0, 0, sfnt.data(), &length) != 0) sfnt.clear();
        }
    }
    if (sfnt.empty()) return {};

    // The folder is made on first use and shared by later fonts. mkdtemp fills in the X characters
    // in place, and the member is set only on success, so a failed attempt can be repeated and the
    // destructor never removes a folder that was not created.
    if (unwrapped_.empty()) {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/toolkit-fonts-XXXXXX";
        if (!mkdtemp(pattern.data())) return {};
        unwrapped_ = pattern;
    }
    const bool openType = sfnt[0] == 'O' && sfnt[1] == 'T' && sfnt[2] == 'T' && sfnt[3] == 'O';
    const std::string out = unwrapped_ + "/" + std::to_string(customFiles_++) + (openType ? ".otf" : ".ttf");
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(out.c_str(), "wb"), std::fclose);
    if (!file) return {};
    const bool written = std::fwrite(sfnt.data(), 1, sfnt.size(), file.get()) == sfnt.size();
    // Closing can fail when buffered bytes reach the disk, so its result counts too. It comes
    // first in the condition so that the file is closed even after a short write, and release()
    // keeps the smart pointer from closing it again.
    return std::fclose(file.release()) == 0 && written ? out : std::string();
}

bool FontLibrary::addFontFile(const std::string& path) {
    if (!config_) return false;
    std::string plain = path;
    auto endsWith = [&](const char* suffix) {
        const std::string s(suffix);
        return path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0;
    };
    if (endsWith(".woff") || endsWith(".woff2")) {
        plain = unwrapWebFont(path);
        if (plain.empty()) return false;
    }
    if (!FcConfigAppFontAddFile(config_.get(), reinterpret_cast<const FcChar8*>(plain.c_str()))) return false;
    // A name that earlier fell back to the system family may now have a match, so the remembered
    // answers are dropped and Pango is told that the configuration changed.
    customFamilies_.clear();
    pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(fontMap_.get()));
    return true;
}

std::string FontLibrary::familyFor(const Font& font) {
    if (font.kind == Font::Kind::custom) {
        if (auto it = customFamilies_.find(font.name); it != customFamilies_.end()) return it->second;
        std::string family = familyWith(config_.get(), FC_POSTSCRIPT_NAME, font.name);
        if (family.empty()) family = familyWith(config_.get(), FC_FULLNAME, font.name);
        if (family.empty()) family = familyWith(config_.get(), FC_FAMILY, font.name);
        if (family.empty()) family = systemFamily;  // an unknown face falls back to the system font
        // Fallbacks are remembered too, so an unknown name does not search the font list for each
        // layout.
        customFamilies_.emplace(font.name, family);
        return family;
    }
    switch (font.design) {
        case Font::Design::serif: return serifFamily;
        case Font::Design::monospaced: return monospacedFamily;
        case Font::Design::standard:
        case Font::Design::rounded: return systemFamily;
    }
    return systemFamily;
}

FontLibrary::SetText FontLibrary::createLayout(const std::string& text, const TextSetting& setting) {
    PangoLayoutHandle layout(pango_layout_new(context_.get()));
    PangoFontDescriptionHandle description(pango_font_description_new());
    const std::string family = familyFor(setting.font);
    const bool serif = setting.font.kind != Font::Kind::custom && setting.font.design == Font::Design::serif;
    pango_font_description_set_family(description.get(), (family + "," + (serif ? serifScripts : sansScripts)).c_str());
    pango_font_description_set_weight(description.get(), pangoWeight(Typography::weight(setting.font)));
    const double size = std::max(1.0, Typography::pointSize(setting.font) * setting.scale);
    pango_font_description_set_absolute_size(description.get(), size * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), description.get());
    pango_layout_set_auto_dir(layout.get(), TRUE);
    PangoAttrListHandle attributes(pango_attr_list_new());
    pango_attr_list_insert(attributes.get(), pango_attr_insert_hyphens_new(FALSE));
    pango_layout_set_attributes(layout.get(), attributes.get());

    // A widget shows a few lines at most: a text is set from its first maxTextBytes bytes (cut at a
    // character boundary), so that a very long text cannot make measuring take seconds.
    std::size_t length = std::min(text.size(), maxTextBytes);
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    // Invalid UTF-8 is never handed to Pango: it would refuse the whole text.
    if (g_utf8_validate(text.data(), static_cast<gssize>(length), nullptr)) {
        pango_layout_set_text(layout.get(), text.data(), static_cast<int>(length));
    } else {
        GStringHandle valid(g_utf8_make_valid(text.data(), static_cast<gssize>(length)));
        pango_layout_set_text(layout.get(), valid.get(), -1);
    }
    if (setting.width) {
        pango_layout_set_width(layout.get(), static_cast<int>(std::floor(*setting.width * PANGO_SCALE)));
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    }
    if (!setting.lineLimit) return {std::move(layout), false};
    pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
    pango_layout_set_height(layout.get(), -std::max(1, *setting.lineLimit));
    const bool truncated = pango_layout_is_ellipsized(layout.get());
    if (truncated) dropSpaceBeforeEllipsis(layout.get());
    return {std::move(layout), truncated};
}

bool FontLibrary::isColourFont(PangoFont* font) {
    hb_font_t* hbFont = font ? pango_font_get_hb_font(font) : nullptr;
    if (!hbFont) return false;
    hb_face_t* face = hb_font_get_face(hbFont);
    return hb_ot_color_has_png(face) || hb_ot_color_has_layers(face) || hb_ot_color_has_svg(face);
}

bool FontLibrary::hasColourGlyphs(PangoLayout* layout) {
    for (GSList* lines = pango_layout_get_lines_readonly(layout); lines; lines = lines->next) {
        for (GSList* runs = static_cast<PangoLayoutLine*>(lines->data)->runs; runs; runs = runs->next) {
            if (isColourFont(static_cast<PangoGlyphItem*>(runs->data)->item->analysis.font)) return true;
        }
    }
    return false;
}

PangoLayoutHandle FontLibrary::createSymbolLayout(const SymbolGlyph& glyph, const Font& font, double pointSize) {
    PangoLayoutHandle layout(pango_layout_new(context_.get()));
    PangoFontDescriptionHandle description(pango_font_description_new());
    pango_font_description_set_family(description.get(), symbolFamily);
    pango_font_description_set_absolute_size(description.get(), std::max(1.0, pointSize) * PANGO_SCALE);
    // A filled semibold glyph gives "wght=600,FILL=1".
    const std::string variations = "wght=" + std::to_string(symbolWeight(Typography::weight(font))) +
                                   ",FILL=" + (glyph.filled ? "1" : "0");
    pango_font_description_set_variations(description.get(), variations.c_str());
    pango_layout_set_font_description(layout.get(), description.get());
    char utf8[8] = {};
    // The buffer is not relied on to be null-terminated; the returned byte count sets the text's
    // length.
    const int length = g_unichar_to_utf8(static_cast<gunichar>(glyph.codepoint), utf8);
    pango_layout_set_text(layout.get(), utf8, length);
    return layout;
}

}  // namespace toolkit
