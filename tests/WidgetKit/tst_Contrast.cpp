/*
 * Checks that text and symbols stay readable against what they are drawn on, in both a light and a
 * dark palette. First the contrast formula is pinned down with known pairs. Then a data table
 * pairs each text tone with each background the views use, chip titles with chip faces, status
 * colours with the progress panel, and a few button and selection cases, each needing 4.5:1.
 * Further tests measure the pixels of a rendered prominent button and check that Palette::readable
 * raises a palette's selection and placeholder contrast while keeping its hue. The last test
 * checks that ContrastAudit measures widgets as they are drawn.
 */
#include "Look/DynamicColor.h"
#include "Look/Palette.h"
#include "Look/SymbolImages.h"
#include "Views/Progress/RunLogFilterSegment.h"
#include "Views/Progress/RunProgressColors.h"
#include "Views/Settings/SettingsLookStyle.h"
#include "support/ContrastAudit.h"
#include "support/DarkPalette.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <functional>

namespace {

// The light palette is the style's own; the dark one is the kind a desktop's dark theme gives.
QPalette lightPalette()
{
    return QApplication::style()->standardPalette();
}

QPalette darkPalette()
{
    return QuillstemTest::darkPalette();
}

// Returns the title colour that a selected chip for this filter uses once the palette is applied.
QColor selectedChipTitle(RunLogFilter filter, const QPalette &palette)
{
    RunLogFilterSegment segment(filter);
    segment.setPalette(palette);
    return segment.selectedTitleColor();
}

// Rebuilds the chip's face in the order it is layered: the expanded-section tint over the progress
// panel, then the chip's tint at 20% over that. The title is then measured against this combined
// colour.
QColor selectedChipFace(RunLogFilter filter, const QPalette &palette)
{
    RunLogFilterSegment segment(filter);
    segment.setPalette(palette);
    const QColor section = Palette::over(RunProgressColors::expandedSectionTint(palette),
                                         RunProgressColors::background().resolved(palette));
    return Palette::over(Palette::withOpacity(segment.tint(), 0.2), section);
}

} // namespace

// Every pair of a text colour and the background our views draw it on, in the light and the
// dark palette: text a user must read reaches 4.5:1.
class TestContrast : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void contrastRatioFollowsTheDefinition_data();
    void contrastRatioFollowsTheDefinition();
    void textOnItsBackground_data();
    void textOnItsBackground();
    void prominentButtonAsTheStyleDrawsIt();
    void readablePaletteSelectionAndPlaceholders_data();
    void readablePaletteSelectionAndPlaceholders();
    void auditMeasuresWhatIsDrawn_data();
    void auditMeasuresWhatIsDrawn();
};

void TestContrast::contrastRatioFollowsTheDefinition_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<double>("ratio");
    // 21:1 is the largest possible ratio, black against white, and identical colours give 1:1.
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("white on white") << QColor(Qt::white) << QColor(Qt::white) << 1.0;
    // The ratio is the same whichever colour is the text and whichever is the background.
    QTest::newRow("either way round") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    // Grey 118 on white sits just above the 4.5 threshold used throughout this file.
    QTest::newRow("grey 118 on white") << QColor(118, 118, 118) << QColor(Qt::white) << 4.54;
    // Alpha 128 over white blends to 255 × (1 − 128/255) = 127, which gives a ratio of 4.00.
    QTest::newRow("half-transparent black on white is grey 127")
            << QColor(0, 0, 0, 128) << QColor(Qt::white) << 4.00;
}

void TestContrast::contrastRatioFollowsTheDefinition()
{
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    QFETCH(double, ratio);
    // Allows 0.02 either way, because the expected ratios are rounded to two places.
    QVERIFY2(qAbs(Palette::contrastRatio(text, background) - ratio) < 0.02,
             qPrintable(QString::number(Palette::contrastRatio(text, background))));
}

void TestContrast::textOnItsBackground_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<double>("minimum");

    // Both appearances build the same set of rows, with their names prefixed by light or dark.
    const std::pair<const char *, QPalette> palettes[]
            = {{"light", lightPalette()}, {"dark", darkPalette()}};
    for (const auto &[appearance, palette] : palettes) {
        // The init-capture copies the structured binding into the lambda, because a plain capture
        // of a binding is not allowed before C++20.
        const auto row = [appearance = appearance](const char *what) -> QTestData & {
            return QTest::addRow("%s: %s", appearance, what);
        };
        const QColor window = palette.color(QPalette::Window);
        const QColor card = Palette::configurationCardBackground().resolved(palette);
        const QColor editor = Palette::configurationEditorBackground().resolved(palette);
        const QColor panel = RunProgressColors::background().resolved(palette);
        // The log field colour is layered over the panel first, so the text is measured against
        // the colour actually shown.
        const QColor logField
                = Palette::over(RunProgressColors::logField().resolved(palette), panel);
        // A selected row is the quiet selection laid over the base colour.
        const QColor selectedRow
                = Palette::over(Palette::quietSelection(palette), palette.color(QPalette::Base));
        const QList<std::pair<const char *, QColor>> backgrounds{
                {"the window", window},
                {"a card", card},
                {"the editor", editor},
                {"a progress panel", panel},
                {"a log field", logField},
                {"a selected sidebar row", selectedRow}};
        const QList<std::pair<const char *, QColor>> tones{
                {"primary text", Palette::primaryColor(palette)},
                {"secondary text (symbols, checkmark)", Palette::secondaryColor(palette)},
                {"tertiary text", Palette::tertiaryColor(palette)}};
        for (const auto &[tone, text] : tones) {
            for (const auto &[where, background] : backgrounds) {
                // A selected row shows only primary and secondary text.
                if (text == Palette::tertiaryColor(palette) && background == selectedRow)
                    continue;
                row(qPrintable(
                        QStringLiteral("%1 on %2").arg(QLatin1String(tone), QLatin1String(where))))
                        << text << background << 4.5;
            }
        }
        // Each run-log filter gets its own row, comparing the selected chip's title with the
        // chip's face.
        for (const RunLogFilter filter : allRunLogFilters()) {
            row(qPrintable(QStringLiteral("selected \"%1\" chip").arg(displayTitle(filter))))
                    << selectedChipTitle(filter, palette) << selectedChipFace(filter, palette)
                    << 4.5;
        }
        // Status colours are passed through Palette::legible against the panel before measuring,
        // so these rows test what legible returns for that panel.
        row("\"▲ 2 warnings\"") << Palette::legible(Palette::systemYellow(), panel) << panel << 4.5;
        row("\"● 1 error\"") << Palette::legible(Palette::systemRed(), panel) << panel << 4.5;
        row("the settings sidebar's selected entry") << palette.color(QPalette::HighlightedText)
                                                     << Palette::strongSelection(palette) << 4.5;
        row("a destructive button's title")
                << Palette::destructive(palette) << palette.color(QPalette::Button) << 4.5;
    }
}

void TestContrast::textOnItsBackground()
{
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    QFETCH(double, minimum);
    // On failure the message shows both colours in ARGB hex and the ratio to two places.
    const qreal ratio = Palette::contrastRatio(text, background);
    QVERIFY2(ratio >= minimum,
             qPrintable(QStringLiteral("%1 on %2: %3:1")
                                .arg(text.name(QColor::HexArgb), background.name(QColor::HexArgb))
                                .arg(ratio, 0, 'f', 2)));
}

void TestContrast::prominentButtonAsTheStyleDrawsIt()
{
    // The style lightens a button's colour and shades its face: what counts is the lightest part
    // of the face as drawn, beside the title, hovered or not.
    QPushButton button;
    SettingsLookStyle::apply(&button,
                             {QStringLiteral("Install Agent Skill…"),
                              SettingsStatusLook::ButtonStyle::borderedProminent,
                              true});
    button.resize(180, 28);
    for (const bool hovered : {false, true}) {
        // Setting WA_UnderMouse makes the style paint the hovered face without moving a real
        // pointer.
        button.setAttribute(Qt::WA_UnderMouse, hovered);
        const QImage face = button.grab().toImage();
        // Starts at 21, the highest possible ratio, and keeps the lowest ratio seen.
        qreal lowest = 21;
        // Scans every row except the 4 at the top and bottom, at 5 pixels in from each side, where
        // the face lies beside the title rather than under it.
        for (int y = 4; y < face.height() - 4; ++y) {
            for (const int x : {5, face.width() - 6})
                lowest = std::min(lowest,
                                  Palette::contrastRatio(QColor(Qt::white), face.pixelColor(x, y)));
        }
        QVERIFY2(lowest >= 4.5, qPrintable(QString::number(lowest)));
    }
}

void TestContrast::readablePaletteSelectionAndPlaceholders_data()
{
    QTest::addColumn<QPalette>("desktop");
    QTest::newRow("the style's own, blue selection under white") << lightPalette();
    QTest::newRow("a dark one") << darkPalette();
    QPalette pale = lightPalette();
    pale.setColor(QPalette::Highlight, QColor(120, 190, 255));
    pale.setColor(QPalette::PlaceholderText, QColor(190, 190, 190));
    QTest::newRow("a pale selection and faint placeholders") << pale;
}

void TestContrast::readablePaletteSelectionAndPlaceholders()
{
    QFETCH(QPalette, desktop);
    const QPalette readable = Palette::readable(desktop);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        QVERIFY(Palette::contrastRatio(readable.color(group, QPalette::HighlightedText),
                                       readable.color(group, QPalette::Highlight))
                >= 4.5);
        // Placeholder text is measured against Base, the colour it sits on. The hue check that
        // follows compares hue / 4 in integers, so a small shift passes: 210 and 211 both give 52.
        QVERIFY(Palette::contrastRatio(readable.color(group, QPalette::PlaceholderText),
                                       readable.color(group, QPalette::Base))
                >= 4.5);
        // The hue stays the desktop's.
        QCOMPARE(readable.color(group, QPalette::Highlight).hue() / 4,
                 desktop.color(group, QPalette::Highlight).hue() / 4);
    }
    // Whatever already reads is left alone.
    QCOMPARE(Palette::readable(readable), readable);
}

void TestContrast::auditMeasuresWhatIsDrawn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QColor>("ink");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("fallsShort");

    const QColor white(Qt::white);
    const QColor dark(30, 30, 30);
    // The row names give each expected ratio. Text needs 4.5, so 4.54 passes while 3.9 and 4.0
    // fall short.
    QTest::newRow("grey 118 text on white: 4.54")
            << u"text"_qs << QColor(118, 118, 118) << white << true << false;
    QTest::newRow("grey 130 text on white: 3.9")
            << u"text"_qs << QColor(130, 130, 130) << white << true << true;
    QTest::newRow("half-transparent black text on white: 4.0")
            << u"text"_qs << QColor(0, 0, 0, 128) << white << true << true;
    // A disabled label is skipped, so even faint ink counts zero measured items and no shortfall.
    QTest::newRow("faint text on a disabled control is not measured")
            << u"text"_qs << QColor(200, 200, 200) << white << false << false;
    QTest::newRow("white symbol on a dark panel") << u"symbol"_qs << white << dark << true << false;
    QTest::newRow("black symbol on a dark panel: 1.2")
            << u"symbol"_qs << QColor(Qt::black) << dark << true << true;
    QTest::newRow("grey 118 symbol on white: 3 is enough for a symbol")
            << u"symbol"_qs << QColor(118, 118, 118) << white << true << false;
}

void TestContrast::auditMeasuresWhatIsDrawn()
{
    QFETCH(QString, kind);
    QFETCH(QColor, ink);
    QFETCH(QColor, background);
    QFETCH(bool, enabled);
    QFETCH(bool, fallsShort);

    // The background is what the parent draws, not anything the label knows of.
    QWidget window;
    // autoFillBackground makes the window paint this colour under the label.
    QPalette surface = window.palette();
    surface.setColor(QPalette::Window, background);
    window.setPalette(surface);
    window.setAutoFillBackground(true);
    auto *label = new QLabel(&window);
    label->setObjectName(QStringLiteral("measured"));
    label->setEnabled(enabled);
    label->setGeometry(10, 10, 180, 40);
    if (kind == QLatin1String("text")) {
        QPalette text = label->palette();
        text.setColor(QPalette::WindowText, ink);
        // The Disabled group gets the same ink, so a disabled label is drawn in it too, and only
        // the audit's skipping keeps it unmeasured.
        text.setColor(QPalette::Disabled, QPalette::WindowText, ink);
        label->setPalette(text);
        label->setText(QStringLiteral("Build succeeded"));
    } else {
        // The gearshape is tinted to the ink and rendered at 20 by 20 with a device pixel ratio of
        // 2.0.
        label->setPixmap(SymbolImages::tinted(SymbolImages::icon(QStringLiteral("gearshape")), ink)
                                 .pixmap(QSize(20, 20), 2.0));
    }
    window.resize(200, 60);
    window.show();
    // Processes pending events so the window is laid out and shown before the audit looks at it.
    QApplication::processEvents();

    const QuillstemTest::ContrastReport report = QuillstemTest::ContrastAudit::measure(&window);
    // A single label counts once, as text or as a symbol depending on its kind, and not at all
    // when disabled.
    QCOMPARE(kind == QLatin1String("text") ? report.texts : report.symbols, enabled ? 1 : 0);
    QCOMPARE(!report.shortfalls.isEmpty(), fallsShort);
    if (fallsShort) {
        // The shortfall names the widget starting with its object name and records the parent's
        // colour as the background. rgb() makes the comparison ignore alpha.
        QVERIFY(report.shortfalls.constFirst().where.startsWith(QStringLiteral("measured")));
        QCOMPARE(report.shortfalls.constFirst().background.rgb(), background.rgb());
    }
}

QS_REGISTER_TEST(TestContrast);

#include "tst_Contrast.moc"
