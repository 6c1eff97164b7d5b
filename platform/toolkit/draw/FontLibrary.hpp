#pragma once

#include <map>
#include <string>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include "toolkit/view/Font.hpp"
#include "toolkit/layout/TextMeasurer.hpp"

namespace toolkit {

// The faces this host sets text with: the system's fonts through fontconfig plus the font files a
// bundle brings, Inter as the system font, and a custom face found by its PostScript or full name.
// Measuring and drawing share its Pango context, so a text draws exactly as it was measured.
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

    // A Pango layout of `text` set as `setting` asks.
    PangoLayout* createLayout(const std::string& text, const TextSetting& setting);

private:
    std::string familyFor(const Font& font);
    std::string unwrapWebFont(const std::string& path);

    FcConfig* config_ = nullptr;
    PangoFontMap* fontMap_ = nullptr;
    PangoContext* context_ = nullptr;
    std::map<std::string, std::string> customFamilies_;
    std::string unwrapped_;  // the private folder of unwrapped web fonts, once made
    int customFiles_ = 0;
};

}  // namespace toolkit
