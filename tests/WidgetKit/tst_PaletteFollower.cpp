#include "WidgetKit/PaletteFollower.h"
#include "support/TestMain.h"

#include <QLabel>
#include <QPalette>
#include <QTest>
#include <QWidget>

// Colours a widget works out from its palette, each kept right by what alone keeps it right.
class TestPaletteFollower : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aDerivedColourIsRightInEveryGroup();
    void aFollowedColourIsReadAgainOnceEnabled();
};

namespace {

// A window whose text differs in each colour group, as a desktop's palettes do.
QPalette groupedPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Text, QColor(10, 10, 10));
    palette.setColor(QPalette::Inactive, QPalette::Text, QColor(70, 70, 70));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(150, 150, 150));
    return palette;
}

} // namespace

void TestPaletteFollower::aDerivedColourIsRightInEveryGroup()
{
    // The window turns inactive without any event the rule runs on: only working the rule out
    // for each group gives the inactive window its own colour.
    QWidget window;
    window.setPalette(groupedPalette());
    auto *label = new QLabel(QStringLiteral("Title"), &window);
    PaletteFollower::derive(label, [](QPalette &palette) {
        palette.setColor(QPalette::WindowText, palette.color(QPalette::Text));
    });
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QCOMPARE(label->palette().color(group, QPalette::WindowText),
                 groupedPalette().color(group, QPalette::Text));
}

void TestPaletteFollower::aFollowedColourIsReadAgainOnceEnabled()
{
    // A form disabled during its first load reads the disabled colour; enabled, it reads the
    // enabled one, though no palette changed.
    QWidget window;
    window.setPalette(groupedPalette());
    auto *label = new QLabel(QStringLiteral("Title"), &window);
    label->setEnabled(false);
    QColor read;
    PaletteFollower::follow(label,
                            [&read, label] { read = label->palette().color(QPalette::Text); });
    QCOMPARE(read, QColor(150, 150, 150));
    label->setEnabled(true);
    QCOMPARE(read, label->palette().color(label->palette().currentColorGroup(), QPalette::Text));
    QVERIFY(read != QColor(150, 150, 150));
}

QS_REGISTER_TEST(TestPaletteFollower);

#include "tst_PaletteFollower.moc"
