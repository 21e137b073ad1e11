#pragma once

#include <QProxyStyle>

namespace kivro {

// Fusion, which draws from the palette, with control outlines that read on the app's dark grounds:
// Fusion outlines a check box, a radio button, a field or a button in a shade darker than the
// window, which on a near-black window cannot be told from it, and frames the keyboard's focus
// in the accent. Buttons get room around their title, and a tool button's symbol and title sit
// together in its middle. Scroll bars are a slim light handle on the ground beneath, without arrow
// buttons, and a spin box's arrows sit on its field: Fusion's grey grooves and buttons glare on
// the app's near-black grounds.
class AppStyle final : public QProxyStyle {
    Q_OBJECT
public:
    AppStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

    // Added to either side of a button's title, and above and below it.
    static constexpr int kButtonPadX = 10;
    static constexpr int kButtonPadY = 3;
    // Across a scroll bar.
    static constexpr int kScrollBarWidth = 10;
};

} // namespace kivro
