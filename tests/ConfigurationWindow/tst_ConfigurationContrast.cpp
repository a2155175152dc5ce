#include "ConfigurationWindowFixture.h"
#include "Look/DynamicColor.h"
#include "Look/Palette.h"
#include "Look/SymbolImages.h"
#include "WidgetKit/SymbolResolver.h"
#include "support/ContrastAudit.h"
#include "support/TestMain.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace EditorSamples;
using QuillstemTest::ContrastAudit;
using QuillstemTest::ContrastReport;

// The contrast audit over the configuration window, the way every gallery state goes through it:
// what the window draws reads in both palettes, and a symbol planted on the sidebar's bar the
// way ours used to be drawn there (black, whatever the palette) is found and named.
class TestConfigurationContrast : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SymbolResolver::setResolver(&SymbolImages::icon); }
    void plantedSymbolIsFound_data();
    void plantedSymbolIsFound();
    void formReadsOnceItsFirstLoadEnablesIt();
};

void TestConfigurationContrast::plantedSymbolIsFound_data()
{
    QTest::addColumn<bool>("planted");
    QTest::newRow("as drawn") << false;
    QTest::newRow("a black symbol planted on the sidebar") << true;
}

void TestConfigurationContrast::plantedSymbolIsFound()
{
    QFETCH(bool, planted);
    ConfigurationWindowFixture fixture;
    fixture.saved(configuration(), true);
    fixture.open();
    fixture.window()->resize(960, 700);
    QApplication::processEvents();
    if (planted) {
        auto *settings = fixture.find<QToolButton>(QStringLiteral("configurationSettingsButton"));
        QVERIFY(settings);
        auto *plant = new QToolButton(settings->parentWidget());
        plant->setObjectName(QStringLiteral("plantedSymbol"));
        plant->setAutoRaise(true);
        plant->setIcon(SymbolImages::icon(QStringLiteral("gearshape")));
        plant->setIconSize(QSize(14, 14));
        plant->setGeometry(settings->geometry().translated(-40, 0));
        plant->show();
    }

    const ContrastReport report = ContrastAudit::measureInBothAppearances(fixture.window());
    QVERIFY(report.texts > 20);
    QVERIFY(report.symbols > 4);
    if (!planted) {
        QVERIFY2(report.shortfalls.isEmpty(), qPrintable(report.description()));
        return;
    }
    QCOMPARE(report.shortfalls.size(), 1);
    const QuillstemTest::ContrastShortfall &found = report.shortfalls.constFirst();
    QCOMPARE(found.appearance, QStringLiteral("dark"));
    QVERIFY2(found.where.endsWith(QStringLiteral("plantedSymbol (QToolButton)")),
             qPrintable(found.where));
    QCOMPARE(found.what, QStringLiteral("symbol"));
    QVERIFY2(found.ratio < 1.5, qPrintable(found.description()));
    QCOMPARE(found.minimum, ContrastAudit::symbolMinimum);
    QCOMPARE(found.ink.rgb(), QColor(Qt::black).rgb());
}

// The form is disabled while the store loads and enabled once the configuration shows: the
// project path and the launch options' placeholders are then drawn in the enabled colours, not
// in the disabled ones they were first worked out from. Measured as opened, before any change
// of palette could work them out again.
void TestConfigurationContrast::formReadsOnceItsFirstLoadEnablesIt()
{
    ConfigurationWindowFixture fixture;
    fixture.saved(configuration(), true);
    fixture.open();
    fixture.window()->resize(960, 700);
    QApplication::processEvents();
    auto *form = fixture.find<QWidget>(QStringLiteral("configurationForm"));
    QVERIFY(form);
    QVERIFY(form->isEnabled());
    auto *path = fixture.find<QLabel>(QStringLiteral("configurationProjectPath"));
    QVERIFY(path);
    QVERIFY(!path->text().isEmpty());
    QVERIFY(!fixture.window()
                     ->findChildren<QLabel *>(QStringLiteral("entryPlaceholder"))
                     .isEmpty());
    const QColor card = Palette::configurationCardBackground().resolved(path->palette());
    QVERIFY2(Palette::contrastRatio(path->palette().color(QPalette::WindowText), card)
                     >= ContrastAudit::textMinimum,
             qPrintable(path->palette().color(QPalette::WindowText).name(QColor::HexArgb)));

    const ContrastReport report
            = ContrastAudit::measure(fixture.window(), QStringLiteral("as opened"));
    QVERIFY(report.texts > 20);
    QVERIFY2(report.shortfalls.isEmpty(), qPrintable(report.description()));
}

QS_REGISTER_TEST(TestConfigurationContrast);

#include "tst_ConfigurationContrast.moc"
