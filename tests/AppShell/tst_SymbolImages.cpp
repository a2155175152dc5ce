/*
 * Checks that each symbol name the shell uses maps to an icon through SymbolImages, and is among
 * its bundled names. It also checks that every bundled shape is a mask that is partly drawn and
 * covers more pixels when larger, and that unknown or empty names give nothing. SymbolResolver,
 * once pointed at SymbolImages::icon, must answer the same way.
 */
#include "Look/SymbolImages.h"
#include "WidgetKit/SymbolResolver.h"
#include "support/TestMain.h"

#include <QImage>
#include <QPixmap>
#include <QTest>

namespace {

// How many pixels of the image are not transparent.
int coveredPixels(const QIcon &icon, int side)
{
    // Converted to ARGB32 so that qAlpha reads a real alpha channel, whatever format the pixmap
    // came in.
    const QImage image
            = icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32);
    int covered = 0;
    // Loops over the image's own size, not `side`, since a returned pixmap may be smaller than the
    // size asked for.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            covered += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return covered;
}

} // namespace

class TestSymbolImages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test, so the resolver set in widgetKitUsesTheSameLookup does not carry into
    // later tests.
    void cleanup() { SymbolResolver::reset(); }
    void shellSymbolsResolve_data();
    void shellSymbolsResolve();
    void bundledShapesDrawAtAnySize();
    void unknownNamesGiveNothing();
    void widgetKitUsesTheSameLookup();
};

void TestSymbolImages::shellSymbolsResolve_data()
{
    QTest::addColumn<QString>("name");
    // The status item, the menu header, every destination symbol, the settings window's sidebar
    // and rows, and the progress panels and form components.
    for (const char *name : {"play.fill",
                             "stop.fill",
                             "exclamationmark.triangle.fill",
                             "exclamationmark.triangle",
                             "square.dashed",
                             "iphone",
                             "ipad",
                             "ipod",
                             "laptopcomputer",
                             "applewatch",
                             "appletv",
                             "vision.pro",
                             "gearshape.fill",
                             "slider.horizontal.3",
                             "terminal.fill",
                             "info.circle.fill",
                             "dock.rectangle",
                             "bell.badge.fill",
                             "power",
                             "playpause.fill",
                             "checkmark.shield.fill",
                             "xmark.circle.fill",
                             "checkmark.circle.fill",
                             "circle.fill",
                             "chevron.right",
                             "terminal"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestSymbolImages::shellSymbolsResolve()
{
    QFETCH(QString, name);
    QVERIFY(!SymbolImages::icon(name).isNull());
    // An icon alone could come from elsewhere, so the name must also be one of the bundled shapes.
    QVERIFY(SymbolImages::bundledSymbolNames().contains(name));
}

void TestSymbolImages::bundledShapesDrawAtAnySize()
{
    for (const QString &name : SymbolImages::bundledSymbolNames()) {
        const QIcon icon = SymbolImages::bundledIcon(name);
        QVERIFY2(icon.isMask(), qPrintable(name));
        const int small = coveredPixels(icon, 16);
        const int large = coveredPixels(icon, 64);
        // Drawn, not empty, and not a filled square.
        QVERIFY2(small > 0 && small < 16 * 16, qPrintable(name));
        // A pixmap that stays 16 by 16 when 64 is asked for covers the same count and fails.
        QVERIFY2(large > small, qPrintable(name));
    }
}

void TestSymbolImages::unknownNamesGiveNothing()
{
    QVERIFY(SymbolImages::icon(QStringLiteral("no.such.symbol")).isNull());
    QVERIFY(SymbolImages::icon(QString()).isNull());
    QVERIFY(SymbolImages::themeIconNames(QStringLiteral("no.such.symbol")).isEmpty());
}

void TestSymbolImages::widgetKitUsesTheSameLookup()
{
    // Hands WidgetKit the shell's lookup, so both must agree on known and unknown names.
    SymbolResolver::setResolver(&SymbolImages::icon);
    QVERIFY(!SymbolResolver::icon(QStringLiteral("gearshape.fill")).isNull());
    QVERIFY(SymbolResolver::icon(QStringLiteral("no.such.symbol")).isNull());
}

QS_REGISTER_TEST(TestSymbolImages);
#include "tst_SymbolImages.moc"
