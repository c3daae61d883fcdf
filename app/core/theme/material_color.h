#pragma once

#include <QRgb>

// Material 3 colour science: the HCT colour space (CAM16 hue and chroma, L* tone), tonal
// palettes and the tonal-spot scheme, small and exact so the values match the reference
// implementation bit for bit.
namespace zarn::color {

struct Hct {
    double hue = 0;
    double chroma = 0;
    double tone = 0;
    QRgb argb = 0xff000000;

    static Hct fromArgb(QRgb argb);
    // The colour nearest to the requested hue, chroma and tone that sRGB can show.
    static Hct from(double hue, double chroma, double tone);
};

double lstarFromArgb(QRgb argb);

// Every tone of one hue at one chroma.
class TonalPalette {
public:
    TonalPalette() = default;
    TonalPalette(double hue, double chroma) : m_hue(hue), m_chroma(chroma) {}

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    QRgb tone(double tone) const { return Hct::from(m_hue, m_chroma, tone).argb; }

private:
    double m_hue = 0;
    double m_chroma = 0;
};

// The six palettes of a tonal-spot scheme (Material's 2021 dynamic colour rules).
struct TonalSpotPalettes {
    TonalPalette primary;
    TonalPalette secondary;
    TonalPalette tertiary;
    TonalPalette neutral;
    TonalPalette neutralVariant;
    TonalPalette error;

    static TonalSpotPalettes fromSeed(QRgb seed);
};

}  // namespace zarn::color
