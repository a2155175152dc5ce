#include "WidgetKit/PanelBelowModalWindows.h"
#include "WidgetKit/PanelsBelowWhileShown.h"
#include "WidgetKit/WindowPlacement.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <memory>

// A floating panel never covers a modal window of ours: one raised over it as its own stays
// above it as the window manager keeps a transient window above its parent, while the panel
// keeps its place above the others; any other modal window (a confirmation of another window,
// a sheet, an alert without a parent) has the panel step below for as long as it shows, also
// when the panel comes while that window is up.
class TestPanelBelowModalWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void modalWindowsShownOverThePanel_data();
    void modalWindowsShownOverThePanel();
    void aPanelThatComesUnderAModalWindowStepsBelowIt();
    void aPanelHeldBelowTwiceComesBackWhenBothLetItGo();
    void aPanelThatComesUnderNestedModalWindowsStaysBelowTheOuterOne();
};

namespace {

// A progress panel's window: above every other window, watching for modal windows.
struct FloatingPanel
{
    QWidget widget{nullptr, Qt::Tool | Qt::WindowStaysOnTopHint};

    FloatingPanel()
    {
        widget.setObjectName(QStringLiteral("floatingPanel"));
        widget.resize(420, 240);
        new PanelBelowModalWindows(&widget);
    }

    // Whether the window system is asked to keep it above the other windows.
    bool staysAbove() const
    {
        return widget.windowHandle()
                && widget.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
    }
};

} // namespace

void TestPanelBelowModalWindows::modalWindowsShownOverThePanel_data()
{
    QTest::addColumn<QString>("modal");
    QTest::addColumn<bool>("panelStepsBelow");

    QTest::newRow("an alert raised over the panel, its own") << "own" << false;
    QTest::newRow("a confirmation of another window") << "confirmation" << true;
    QTest::newRow("a sheet of another window") << "sheet" << true;
    QTest::newRow("an alert without a parent, raised elsewhere") << "parentless" << true;
}

void TestPanelBelowModalWindows::modalWindowsShownOverThePanel()
{
    QFETCH(QString, modal);
    QFETCH(bool, panelStepsBelow);
    QWidget other;
    other.resize(700, 500);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    FloatingPanel panel;
    panel.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel.widget));
    QVERIFY(panel.staysAbove());

    std::unique_ptr<QMessageBox> box;
    if (modal == QLatin1String("confirmation") || modal == QLatin1String("sheet"))
        box = std::make_unique<QMessageBox>(&other);
    else
        box = std::make_unique<QMessageBox>();
    box->setText(QStringLiteral("Run code from SampleApp?"));
    box->setWindowModality(modal == QLatin1String("sheet") ? Qt::WindowModal
                                                           : Qt::ApplicationModal);
    if (modal == QLatin1String("own"))
        WindowPlacement::raiseOverFloatingPanel(box.get());
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));

    if (modal == QLatin1String("own")) {
        QCOMPARE(box->windowHandle()->transientParent(), panel.widget.windowHandle());
        QVERIFY(QuillstemTest::waitUntil([&] {
            return box->frameGeometry().center() == panel.widget.frameGeometry().center();
        }));
    }
    QCOMPARE(!panel.staysAbove(), panelStepsBelow);
    box->hide();
    QVERIFY(panel.staysAbove());
    QVERIFY(panel.widget.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

void TestPanelBelowModalWindows::aPanelThatComesUnderAModalWindowStepsBelowIt()
{
    // An agent's run brings its panel up while the user still reads an alert.
    QMessageBox box;
    box.setText(QStringLiteral("Run code from SampleApp?"));
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    FloatingPanel panel;
    panel.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel.widget));
    QVERIFY(QuillstemTest::waitUntil([&] { return !panel.staysAbove(); }));

    box.hide();
    QVERIFY(panel.staysAbove());
}

void TestPanelBelowModalWindows::aPanelHeldBelowTwiceComesBackWhenBothLetItGo()
{
    FloatingPanel panel;
    panel.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel.widget));
    // A window the panel covered, and a confirmation raised over it.
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    new PanelsBelowWhileShown(&window, {&panel.widget});
    QMessageBox confirmation(&window);
    confirmation.setWindowModality(Qt::ApplicationModal);
    confirmation.show();
    QVERIFY(QTest::qWaitForWindowExposed(&confirmation));
    QVERIFY(!panel.staysAbove());

    confirmation.hide();
    QVERIFY2(!panel.staysAbove(), "the panel came back above the window that still holds it");
    window.hide();
    QVERIFY(panel.staysAbove());
}

void TestPanelBelowModalWindows::aPanelThatComesUnderNestedModalWindowsStaysBelowTheOuterOne()
{
    // An open panel, and its own warning over it, both up when an agent's run brings the panel.
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QDialog openPanel(&window);
    openPanel.setWindowModality(Qt::ApplicationModal);
    openPanel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&openPanel));
    QMessageBox warning(&openPanel);
    warning.setText(QStringLiteral("/nosuchdir\nFile not found."));
    warning.setWindowModality(Qt::ApplicationModal);
    warning.show();
    QVERIFY(QTest::qWaitForWindowExposed(&warning));
    FloatingPanel panel;
    panel.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel.widget));
    QVERIFY(QuillstemTest::waitUntil([&] { return !panel.staysAbove(); }));

    warning.hide();
    QVERIFY2(!panel.staysAbove(), "the panel came back above the open panel still up");
    openPanel.hide();
    QVERIFY(panel.staysAbove());
}

QS_REGISTER_TEST(TestPanelBelowModalWindows);

#include "tst_PanelBelowModalWindows.moc"
