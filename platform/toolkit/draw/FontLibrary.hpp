#pragma once

#include <map>
#include <string>

#include "GraphicsHandles.hpp"
#include "SystemSymbols.hpp"
#include "toolkit/layout/TextMeasurer.hpp"
#include "toolkit/view/Font.hpp"

namespace toolkit {

// The faces this host sets text with: the system's fonts through fontconfig plus the font files a
// bundle brings, Inter as the system font, a custom face found by its PostScript or full name, and the
// variable symbol font that system symbols are drawn with. Characters a face lacks (emoji, other
// scripts) come from the installed fonts that have them. Measuring and drawing share its Pango
// context, so a text draws exactly as it was measured.
class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    bool valid() const { return context_ != nullptr; }
    // Adds a font file (TrueType, OpenType, WOFF, WOFF2) for custom faces. Pango takes no web fonts,
    // so a WOFF or WOFF2 file is unwrapped first: FreeType decodes it and its plain TrueType or
    // OpenType form is written to a private temporary folder, removed with the library.
    bool addFontFile(const std::string& path);

    // A Pango layout of `text` set as `setting` asks: each paragraph in the direction of its first
    // strong letter and starting from that side (a Hebrew or Arabic paragraph from the right), wrapped
    // between words or, inside a word too long for a line, between characters, never with a hyphen
    // the text does not have. A text cut short ends in "…" straight after its last word: a space
    // before the cut is left out. Hebrew and Arabic come from Noto Sans (Noto Serif Hebrew and Noto
    // Naskh Arabic in the serif design).
    struct SetText {
        PangoLayoutHandle layout;
        bool truncated = false;  // the text did not fit and ends in "…"
    };
    SetText createLayout(const std::string& text, const TextSetting& setting);

    // Whether a layout sets some of its text in a colour font (emoji), and whether a font is one.
    static bool hasColourGlyphs(PangoLayout* layout);
    static bool isColourFont(PangoFont* font);

    // A layout of one symbol glyph at `pointSize`, its weight following `font`'s weight.
    PangoLayoutHandle createSymbolLayout(const SymbolGlyph& glyph, const Font& font, double pointSize);
    // Whether the symbol font was found (without it no symbol is drawn).
    bool hasSymbolFont() const { return symbolFont_; }

private:
    std::string familyFor(const Font& font);
    std::string unwrapWebFont(const std::string& path);

    FcConfigHandle config_;
    PangoFontMapHandle fontMap_;
    PangoContextHandle context_;
    std::map<std::string, std::string> customFamilies_;
    std::string unwrapped_;  // the private folder of unwrapped web fonts, once made
    int customFiles_ = 0;
    bool symbolFont_ = false;
};

}  // namespace toolkit
