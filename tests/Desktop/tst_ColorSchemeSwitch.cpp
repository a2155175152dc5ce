#include "App/ReadableApplicationPalette.h"
#include "DesktopTheme.h"
#include "Look/Palette.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

// The desktop's colour scheme switched while we run, as a user does in the desktop's settings:
// the theme's tool writes the scheme, and the theme tells Qt, which tells every window.
class TestColorSchemeSwitch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowsFollowASwitchBothWays();
    void aSwitchEndsAsAFreshStart_data();
    void aSwitchEndsAsAFreshStart();
};

namespace {

QColor color(const QWidget *widget, QPalette::ColorRole role)
{
    return widget->palette().color(QPalette::Active, role);
}

// The application's palette keeps its rules after a switch: selected text reads on the selection.
bool readable(const QWidget *widget)
{
    return Palette::contrastRatio(color(widget, QPalette::HighlightedText),
                                  color(widget, QPalette::Highlight))
            >= 4.5;
}

// The palettes widgets are drawn with: the application's, and those Qt gives the kinds of widget
// a desktop theme colours on their own (fields, menus, lists).
QList<QPalette> applicationPalettes()
{
    return {QApplication::palette(),
            QApplication::palette("QLineEdit"),
            QApplication::palette("QTextEdit"),
            QApplication::palette("QMenu"),
            QApplication::palette("QAbstractItemView")};
}

// Counts the desktop's announcements that its look changed, as a window receives them.
class ThemeChanges : public QObject
{
public:
    explicit ThemeChanges(QWidget *window) { window->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ThemeChange)
            ++count;
        return false;
    }
};

// Writes the scheme and waits until a window has heard of it and the application has done with
// it: the application's palette is made readable once Qt has finished the change.
bool switchAndSettle(const QByteArray &scheme)
{
    QWidget window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    const ThemeChanges changes(&window);
    if (!QuillstemTest::switchScheme(scheme)
        || !QuillstemTest::waitUntil([&] { return changes.count > 0; }))
        return false;
    const QColor wanted = scheme == "dark" ? QColor(30, 30, 30) : QColor(246, 246, 246);
    const bool followed
            = QuillstemTest::waitUntil([&] { return color(&window, QPalette::Window) == wanted; });
    QCoreApplication::processEvents();
    return followed;
}

// What the application starts with under the scheme.
QList<QPalette> freshStart(const QByteArray &scheme)
{
    if (!switchAndSettle(scheme))
        return {};
    const ReadableApplicationPalette palette;
    return applicationPalettes();
}

} // namespace

void TestColorSchemeSwitch::windowsFollowASwitchBothWays()
{
    const ReadableApplicationPalette palette;
    QWidget shown;
    auto *field = new QLineEdit(&shown);
    field->setObjectName(QStringLiteral("field"));
    (new QVBoxLayout(&shown))->addWidget(field);
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    // Made while the scheme was light, shown only after it switched.
    QWidget hidden;
    const QColor light(246, 246, 246);
    const QColor dark(30, 30, 30);
    QCOMPARE(color(&shown, QPalette::Window), light);

    QVERIFY(QuillstemTest::switchScheme("dark"));
    QVERIFY2(QuillstemTest::waitUntil([&] { return color(&shown, QPalette::Window) == dark; }),
             qPrintable(color(&shown, QPalette::Window).name()));
    QCOMPARE(color(field, QPalette::Base), dark);
    QCOMPARE(color(field, QPalette::Text), QColor(235, 235, 235));
    QVERIFY(readable(field));
    hidden.show();
    QCOMPARE(color(&hidden, QPalette::Window), dark);

    QVERIFY(QuillstemTest::switchScheme("light"));
    QVERIFY2(QuillstemTest::waitUntil([&] { return color(&shown, QPalette::Window) == light; }),
             qPrintable(color(&shown, QPalette::Window).name()));
    QCOMPARE(color(field, QPalette::Text), QColor(Qt::black));
    QCOMPARE(color(&hidden, QPalette::Window), light);
    QVERIFY(readable(field));
}

void TestColorSchemeSwitch::aSwitchEndsAsAFreshStart_data()
{
    QTest::addColumn<QByteArray>("atStart");
    QTest::addColumn<QByteArray>("switchedTo");
    QTest::newRow("dark at start, switched to light") << QByteArray("dark") << QByteArray("light");
    QTest::newRow("light at start, switched to dark") << QByteArray("light") << QByteArray("dark");
    QTest::newRow("light, its file written again") << QByteArray("light") << QByteArray("light");
}

void TestColorSchemeSwitch::aSwitchEndsAsAFreshStart()
{
    QFETCH(QByteArray, atStart);
    QFETCH(QByteArray, switchedTo);
    const QList<QPalette> fresh = freshStart(switchedTo);
    QVERIFY(!fresh.isEmpty());
    QVERIFY(switchAndSettle(atStart));
    const ReadableApplicationPalette palette;

    QVERIFY(switchAndSettle(switchedTo));
    QLineEdit field;
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    QVERIFY2(QuillstemTest::waitUntil([&] { return applicationPalettes() == fresh; }),
             qPrintable(color(&field, QPalette::Highlight).name()));
    QVERIFY2(readable(&field), qPrintable(color(&field, QPalette::Highlight).name()));
}

QS_REGISTER_TEST(TestColorSchemeSwitch);
#include "tst_ColorSchemeSwitch.moc"
