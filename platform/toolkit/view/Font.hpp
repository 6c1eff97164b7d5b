#pragma once

#include <string>

namespace toolkit {

// The text styles of the host; their sizes are the host's choice (see the drawing library's Typography).
enum class TextStyle { largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption, caption2 };

struct RelativeTo {
    TextStyle style;
};
inline RelativeTo relativeTo(TextStyle style) { return {style}; }

// A font: a text style, the system face at a size, or a custom face named by its PostScript or full name.
struct Font {
    enum class Kind { textStyle, system, custom };
    enum class Weight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
    enum class Design { standard, serif, rounded, monospaced };

    Kind kind = Kind::textStyle;
    TextStyle style = TextStyle::body;  // the style, or for a custom face the style its size follows
    double size = 0;                    // system and custom faces; 0 for a text style (the host's size)
    Weight fontWeight = Weight::regular;
    bool weightSet = false;  // a text style keeps its own weight unless one is set
    Design design = Design::standard;
    std::string name;  // custom faces

    static Font system(TextStyle textStyle, Design design = Design::standard);
    static Font system(double size, Weight weight = Weight::regular, Design design = Design::standard);
    // A custom face whose size scales with `relative` the way that style scales (1:1 at the host's
    // default text size, which is the only size this host offers).
    static Font custom(std::string name, double size, RelativeTo relative);
    static Font custom(std::string name, double size);

    // The same font in another weight.
    Font weight(Weight w) const;

    static const Font largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption,
        caption2;

    friend bool operator==(const Font&, const Font&) = default;
};

inline Font Font::system(TextStyle textStyle, Design d) {
    Font f;
    f.kind = Kind::textStyle;
    f.style = textStyle;
    f.design = d;
    return f;
}

inline Font Font::system(double pointSize, Weight w, Design d) {
    Font f;
    f.kind = Kind::system;
    f.size = pointSize;
    f.fontWeight = w;
    f.weightSet = true;
    f.design = d;
    return f;
}

inline Font Font::custom(std::string faceName, double pointSize, RelativeTo relative) {
    Font f;
    f.kind = Kind::custom;
    f.name = std::move(faceName);
    f.size = pointSize;
    f.style = relative.style;
    return f;
}

inline Font Font::custom(std::string faceName, double pointSize) { return custom(std::move(faceName), pointSize, {TextStyle::body}); }

inline Font Font::weight(Weight w) const {
    Font f = *this;
    f.fontWeight = w;
    f.weightSet = true;
    return f;
}

inline const Font Font::largeTitle = Font::system(TextStyle::largeTitle);
inline const Font Font::title = Font::system(TextStyle::title);
inline const Font Font::title2 = Font::system(TextStyle::title2);
inline const Font Font::title3 = Font::system(TextStyle::title3);
inline const Font Font::headline = Font::system(TextStyle::headline);
inline const Font Font::body = Font::system(TextStyle::body);
inline const Font Font::callout = Font::system(TextStyle::callout);
inline const Font Font::subheadline = Font::system(TextStyle::subheadline);
inline const Font Font::footnote = Font::system(TextStyle::footnote);
inline const Font Font::caption = Font::system(TextStyle::caption);
inline const Font Font::caption2 = Font::system(TextStyle::caption2);

}  // namespace toolkit
