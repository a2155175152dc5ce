#include "Look/DynamicColor.h"
#include "Look/Palette.h"
#include "Views/Progress/RunLogFilterSegment.h"
#include "Views/Progress/RunProgressColors.h"
#include "Views/Settings/SettingsLookStyle.h"
#include "support/DarkPalette.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QImage>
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
    QPalette palette = QuillstemTest::darkPalette();
    palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

QColor selectedChipTitle(RunLogFilter filter, const QPalette &palette)
{
    RunLogFilterSegment segment(filter);
    segment.setPalette(palette);
    return segment.selectedTitleColor();
}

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
};

void TestContrast::contrastRatioFollowsTheDefinition_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("white on white") << QColor(Qt::white) << QColor(Qt::white) << 1.0;
    QTest::newRow("either way round") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("grey 118 on white") << QColor(118, 118, 118) << QColor(Qt::white) << 4.54;
    QTest::newRow("half-transparent black on white is grey 127")
            << QColor(0, 0, 0, 128) << QColor(Qt::white) << 4.00;
}

void TestContrast::contrastRatioFollowsTheDefinition()
{
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    QFETCH(double, ratio);
    QVERIFY2(qAbs(Palette::contrastRatio(text, background) - ratio) < 0.02,
             qPrintable(QString::number(Palette::contrastRatio(text, background))));
}

void TestContrast::textOnItsBackground_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<double>("minimum");

    const std::pair<const char *, QPalette> palettes[]
            = {{"light", lightPalette()}, {"dark", darkPalette()}};
    for (const auto &[appearance, palette] : palettes) {
        const auto row = [appearance = appearance](const char *what) -> QTestData & {
            return QTest::addRow("%s: %s", appearance, what);
        };
        const QColor window = palette.color(QPalette::Window);
        const QColor card = Palette::configurationCardBackground().resolved(palette);
        const QColor editor = Palette::configurationEditorBackground().resolved(palette);
        const QColor panel = RunProgressColors::background().resolved(palette);
        const QColor logField
                = Palette::over(RunProgressColors::logField().resolved(palette), panel);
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
        for (const RunLogFilter filter : allRunLogFilters()) {
            row(qPrintable(QStringLiteral("selected \"%1\" chip").arg(displayTitle(filter))))
                    << selectedChipTitle(filter, palette) << selectedChipFace(filter, palette)
                    << 4.5;
        }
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
        button.setAttribute(Qt::WA_UnderMouse, hovered);
        const QImage face = button.grab().toImage();
        qreal lowest = 21;
        for (int y = 4; y < face.height() - 4; ++y) {
            for (const int x : {5, face.width() - 6})
                lowest = std::min(lowest,
                                  Palette::contrastRatio(QColor(Qt::white), face.pixelColor(x, y)));
        }
        QVERIFY2(lowest >= 4.5, qPrintable(QString::number(lowest)));
    }
}

QS_REGISTER_TEST(TestContrast);

#include "tst_Contrast.moc"
