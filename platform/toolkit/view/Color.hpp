#pragma once

namespace toolkit {

enum class RGBColorSpace { sRGB };

// A colour: either sRGB channels in 0...1 with an opacity, or one of the host's adaptive colours for
// primary and secondary content, which the host resolves for the colour scheme when it draws.
struct Color {
    enum class Kind { rgb, primary, secondary };

    Kind kind = Kind::rgb;
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;  // the opacity

    constexpr Color() = default;
    constexpr Color(double r, double g, double b, double opacity = 1) : red(r), green(g), blue(b), alpha(opacity) {}
    constexpr Color(RGBColorSpace, double r, double g, double b, double opacity = 1) : Color(r, g, b, opacity) {}

    // The same colour with its opacity multiplied by `factor`.
    constexpr Color opacity(double factor) const {
        Color c = *this;
        c.alpha *= factor;
        return c;
    }

    static const Color white, black, clear, primary, secondary;

    friend bool operator==(const Color&, const Color&) = default;

private:
    constexpr explicit Color(Kind k) : kind(k) {}
};

inline constexpr Color Color::white{1, 1, 1};
inline constexpr Color Color::black{0, 0, 0};
inline constexpr Color Color::clear{0, 0, 0, 0};
inline constexpr Color Color::primary{Color::Kind::primary};
inline constexpr Color Color::secondary{Color::Kind::secondary};

}  // namespace toolkit
