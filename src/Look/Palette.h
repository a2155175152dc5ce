#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QList>
#include <QRectF>

class DynamicColor;
class QPalette;

// Every colour our windows draw with, in one place: the desktop's named tints (their light
// appearance's values), the colours read from a widget's palette, the two named backgrounds of
// the configuration window and the walkthrough's accents. A view that needs a colour asks here
// rather than writing its components again.
class Palette
{
public:
    Palette() = delete;

    // The desktop's named tints.
    [[nodiscard]] static QColor systemRed(); // (255, 59, 48)
    [[nodiscard]] static QColor systemOrange(); // (255, 149, 0)
    [[nodiscard]] static QColor systemYellow(); // (255, 204, 0)
    [[nodiscard]] static QColor systemGreen(); // (52, 199, 89)
    [[nodiscard]] static QColor systemTeal(); // (48, 176, 199)
    [[nodiscard]] static QColor systemCyan(); // (50, 173, 230)
    [[nodiscard]] static QColor systemBlue(); // (0, 122, 255)
    [[nodiscard]] static QColor systemIndigo(); // (88, 86, 214)
    [[nodiscard]] static QColor systemPurple(); // (175, 82, 222)
    [[nodiscard]] static QColor systemPink(); // (255, 45, 85)
    // For a badge given no colours.
    [[nodiscard]] static QColor systemGray(); // (142, 142, 147)
    // The title of a button that destroys something: 4.5:1 and more on the desktop's button face.
    [[nodiscard]] static QColor destructive(); // (215, 0, 21)
    // The same, deepened or lightened until it reads on the palette's button face as a widget
    // style draws it.
    [[nodiscard]] static QColor destructive(const QPalette &palette);
    // The lightest part of a push button's face as widget styles draw it: a little lighter than
    // the palette's button colour, more so where that colour is dark.
    [[nodiscard]] static QColor buttonFace(const QPalette &palette);
    // The face of a prominent button, under white text: deep enough that, once the widget style
    // has lightened it and shaded its top lighter still, white reads on it at 4.5:1.
    [[nodiscard]] static QColor prominentButtonFace(); // (0, 54, 138)
    // The grey of a white level, 0 black to 1 white.
    [[nodiscard]] static QColor white(qreal level);

    // Read from the palette of the widget drawing, so a change of appearance shows at once.
    [[nodiscard]] static QColor primaryColor(const QPalette &palette);
    // Secondary text: the primary colour at 65%, still 4.5:1 on every background of ours.
    [[nodiscard]] static QColor secondaryColor(const QPalette &palette);
    // Text that matters least (captions, placeholders), yet is read: the primary colour at 55%.
    [[nodiscard]] static QColor tertiaryColor(const QPalette &palette);
    // The faint fill of quiet shapes.
    [[nodiscard]] static QColor quaternaryColor(const QPalette &palette);
    // A standard divider line before any opacity of its own.
    [[nodiscard]] static QColor separatorColor(const QPalette &palette);
    [[nodiscard]] static QColor accentColor(const QPalette &palette);
    // Behind a selected row of a list: a wash of the accent that leaves the row's text, symbols
    // and checkmark in their own colours, readable as they are elsewhere.
    [[nodiscard]] static QColor quietSelection(const QPalette &palette);
    // Makes a list's selection the quiet one: its highlight the wash, its selected text the text
    // it has elsewhere.
    static void useQuietSelection(QPalette &palette);
    // Behind a selected entry drawn in the highlighted-text colour: the highlight, deepened just
    // enough for that text to read on it.
    [[nodiscard]] static QColor strongSelection(const QPalette &palette);
    // The desktop's palette made readable where widgets draw text in its colours: the selection
    // deepened (or lightened) until the highlighted text reads on it, as under a style's default
    // blue, and placeholder text until it reads on the fields.
    [[nodiscard]] static QPalette readable(QPalette palette);
    [[nodiscard]] static QColor controlBackgroundColor(const QPalette &palette);
    [[nodiscard]] static QColor windowBackgroundColor(const QPalette &palette);
    // The text background of editable fields.
    [[nodiscard]] static QColor textBackgroundColor(const QPalette &palette);

    // "configurationEditorBackground": 246 grey in the light appearance, 30 in the dark.
    [[nodiscard]] static const DynamicColor &configurationEditorBackground();
    // "configurationCardBackground": white in the light appearance, (44, 44, 46) in the dark.
    [[nodiscard]] static const DynamicColor &configurationCardBackground();

    // The walkthrough's bright cyan, sRGB (0.08, 0.78, 0.91), and deeper blue, (0.03, 0.52, 0.72).
    [[nodiscard]] static QColor onboardingAccent();
    [[nodiscard]] static QColor onboardingDeepAccent();
    // From the accent at the top-leading corner of `rect` to the deep accent at its
    // bottom-trailing one.
    [[nodiscard]] static QLinearGradient onboardingGradient(const QRectF &rect);

    // What a user must be able to read: text 4.5:1 on its background, a symbol 3:1.
    static constexpr qreal textContrast = 4.5;
    static constexpr qreal symbolContrast = 3.0;

    // WCAG 2 contrast of text over a background (its opacity applied over it): 1 to 21. Text a
    // user must read needs 4.5, large text 3.
    [[nodiscard]] static qreal contrastRatio(const QColor &text, const QColor &background);
    // The tint deepened (on a light background) or lightened (on a dark one) just enough to read
    // at the ratio: coloured text such as a warning count keeps its hue and stays legible.
    [[nodiscard]] static QColor legible(const QColor &tint,
                                        const QColor &background,
                                        qreal ratio = textContrast);
    // The same on each of several backgrounds at once (the light and the dark end of a gradient,
    // a face and its border), moving the way the first one asks.
    [[nodiscard]] static QColor legible(const QColor &tint,
                                        const QList<QColor> &backgrounds,
                                        qreal ratio = textContrast);
    // The colour seen where `top` is drawn over the opaque `bottom`.
    [[nodiscard]] static QColor over(const QColor &top, const QColor &bottom);

    [[nodiscard]] static QColor withOpacity(QColor color, qreal opacity);
    // From one colour to the other, components and opacity alike: 0 is `from`, 1 is `to`.
    [[nodiscard]] static QColor mix(const QColor &from, const QColor &to, qreal amount);
};
