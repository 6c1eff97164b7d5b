#include "FontLibrary.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <pango/pangofc-fontmap.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "toolkit/metrics/Typography.hpp"

namespace toolkit {

namespace {

constexpr const char* systemFamily = "Inter";
constexpr const char* serifFamily = "DejaVu Serif";
constexpr const char* monospacedFamily = "DejaVu Sans Mono";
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

// The family of the first face whose `property` is `name`, or empty.
std::string familyWith(FcConfig* config, const char* property, const std::string& name) {
    std::string family;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, property, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    if (FcFontSet* fonts = FcFontList(config, pattern, objects)) {
        FcChar8* value = nullptr;
        if (fonts->nfont > 0 && FcPatternGetString(fonts->fonts[0], FC_FAMILY, 0, &value) == FcResultMatch) {
            family = reinterpret_cast<const char*>(value);
        }
        FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return family;
}

}  // namespace

FontLibrary::FontLibrary() {
    config_ = FcInitLoadConfigAndFonts();
    if (!config_) return;
    fontMap_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!fontMap_) return;
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_), config_);
    context_ = pango_font_map_create_context(fontMap_);
    // Points are pixels at 72 dpi; metrics unhinted so that sizes do not depend on the drawing scale.
    pango_cairo_context_set_resolution(context_, 72);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context_, FALSE);
}

FontLibrary::~FontLibrary() {
    if (context_) g_object_unref(context_);
    if (fontMap_) g_object_unref(fontMap_);
    if (config_) FcConfigDestroy(config_);
    if (!unwrapped_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(unwrapped_, ignored);
    }
}

std::string FontLibrary::unwrapWebFont(const std::string& path) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return {};
    std::vector<unsigned char> sfnt;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
        FT_ULong length = 0;
        // Tag 0 is the whole font as FreeType holds it: for a web font, the decoded plain font.
        if (FT_Load_Sfnt_Table(face, 0, 0, nullptr, &length) == 0 && length > 12 && length < (64u << 20)) {
            sfnt.resize(length);
            if (FT_Load_Sfnt_Table(face, 0, 0, sfnt.data(), &length) != 0) sfnt.clear();
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    if (sfnt.empty()) return {};

    if (unwrapped_.empty()) {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/toolkit-fonts-XXXXXX";
        if (!mkdtemp(pattern.data())) return {};
        unwrapped_ = pattern;
    }
    const bool openType = sfnt[0] == 'O' && sfnt[1] == 'T' && sfnt[2] == 'T' && sfnt[3] == 'O';
    const std::string out = unwrapped_ + "/" + std::to_string(customFiles_++) + (openType ? ".otf" : ".ttf");
    FILE* file = std::fopen(out.c_str(), "wb");
    if (!file) return {};
    const bool written = std::fwrite(sfnt.data(), 1, sfnt.size(), file) == sfnt.size();
    return std::fclose(file) == 0 && written ? out : std::string();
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
    if (!FcConfigAppFontAddFile(config_, reinterpret_cast<const FcChar8*>(plain.c_str()))) return false;
    customFamilies_.clear();
    pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(fontMap_));
    return true;
}

std::string FontLibrary::familyFor(const Font& font) {
    if (font.kind == Font::Kind::custom) {
        if (auto it = customFamilies_.find(font.name); it != customFamilies_.end()) return it->second;
        std::string family = familyWith(config_, FC_POSTSCRIPT_NAME, font.name);
        if (family.empty()) family = familyWith(config_, FC_FULLNAME, font.name);
        if (family.empty()) family = familyWith(config_, FC_FAMILY, font.name);
        if (family.empty()) family = systemFamily;  // an unknown face falls back to the system font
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

PangoLayout* FontLibrary::createLayout(const std::string& text, const TextSetting& setting) {
    PangoLayout* layout = pango_layout_new(context_);
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, familyFor(setting.font).c_str());
    pango_font_description_set_weight(description, pangoWeight(Typography::weight(setting.font)));
    const double size = std::max(1.0, Typography::pointSize(setting.font) * setting.scale);
    pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);

    // A widget shows a few lines at most: a text is set from its first maxTextBytes bytes (cut at a
    // character boundary), so that a very long text cannot make measuring take seconds.
    std::size_t length = std::min(text.size(), maxTextBytes);
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    // Invalid UTF-8 is never handed to Pango: it would refuse the whole text.
    if (g_utf8_validate(text.data(), static_cast<gssize>(length), nullptr)) {
        pango_layout_set_text(layout, text.data(), static_cast<int>(length));
    } else {
        gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(length));
        pango_layout_set_text(layout, valid, -1);
        g_free(valid);
    }
    if (setting.width) {
        pango_layout_set_width(layout, static_cast<int>(std::floor(*setting.width * PANGO_SCALE)));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    if (setting.lineLimit) {
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        pango_layout_set_height(layout, -std::max(1, *setting.lineLimit));
    }
    return layout;
}

}  // namespace toolkit
