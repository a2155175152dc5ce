#include "App/ReadableApplicationPalette.h"
#include "Look/Palette.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QFile>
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
};

namespace {

bool switchScheme(const QByteArray &scheme)
{
    QFile file(qEnvironmentVariable("QUILLSTEM_TEST_THEME_FILE"));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(scheme + '\n') > 0;
}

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

    QVERIFY(switchScheme("dark"));
    QVERIFY2(QuillstemTest::waitUntil([&] { return color(&shown, QPalette::Window) == dark; }),
             qPrintable(color(&shown, QPalette::Window).name()));
    QCOMPARE(color(field, QPalette::Base), dark);
    QCOMPARE(color(field, QPalette::Text), QColor(235, 235, 235));
    QVERIFY(readable(field));
    hidden.show();
    QCOMPARE(color(&hidden, QPalette::Window), dark);

    QVERIFY(switchScheme("light"));
    QVERIFY2(QuillstemTest::waitUntil([&] { return color(&shown, QPalette::Window) == light; }),
             qPrintable(color(&shown, QPalette::Window).name()));
    QCOMPARE(color(field, QPalette::Text), QColor(Qt::black));
    QCOMPARE(color(&hidden, QPalette::Window), light);
    QVERIFY(readable(field));
}

QS_REGISTER_TEST(TestColorSchemeSwitch);
#include "tst_ColorSchemeSwitch.moc"
