#include "support/TestMain.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>

// The kit's check that fails a widget test when a device is painted by two painters at once:
// a widget that opens a second painter on its picture in its paint event is caught.
class TestPainterWarnings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondPainterOnADeviceFailsTheTest();
};

namespace {

// Draws a picture of its own while a painter is still open on it.
class TwoPainters final : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QImage picture(size(), QImage::Format_ARGB32_Premultiplied);
        QPainter first(&picture);
        QPainter second(&picture);
        first.fillRect(rect(), Qt::white);
        first.end();
        QPainter(this).drawImage(0, 0, picture);
    }
};

} // namespace

void TestPainterWarnings::secondPainterOnADeviceFailsTheTest()
{
    TwoPainters widget;
    widget.resize(20, 20);
    QEXPECT_FAIL("", "a widget planted with two painters on its picture", Continue);
    (void)widget.grab();
    QVERIFY(true);
}

QS_REGISTER_TEST(TestPainterWarnings);

#include "tst_PainterWarnings.moc"
