#pragma once

#include "Look/Palette.h"
#include "WidgetKit/KeyboardFocusStyle.h"
#include "support/PainterWarnings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QStyle>
#include <QTest>

#include <functional>
#include <memory>

// One executable per area, several test classes per executable: each class registers itself with
// QS_REGISTER_TEST in its own file and the area's main runs them all in registration order.
namespace QuillstemTest {

using TestFactory = std::function<std::unique_ptr<QObject>()>;

inline QList<TestFactory> &registeredTests()
{
    static QList<TestFactory> tests;
    return tests;
}

struct TestRegistration
{
    explicit TestRegistration(TestFactory factory) { registeredTests().append(std::move(factory)); }
};

inline int runRegisteredTests(int argc, char **argv)
{
    int failures = 0;
    for (const TestFactory &factory : std::as_const(registeredTests())) {
        const std::unique_ptr<QObject> test = factory();
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}

} // namespace QuillstemTest

#define QS_REGISTER_TEST(Class) \
    static const ::QuillstemTest::TestRegistration qs_registration_##Class( \
            [] { return std::unique_ptr<QObject>(new Class); })

#define QS_TEST_MAIN() \
    int main(int argc, char **argv) \
    { \
        QCoreApplication application(argc, argv); \
        QTEST_SET_MAIN_SOURCE_PATH \
        return ::QuillstemTest::runRegisteredTests(argc, argv); \
    }

// Widget tests run in the application's own style, the one that draws the keyboard focus, start
// in the palette the application gives itself at start (the desktop's, its selection and
// placeholders made readable), and fail on a device painted by two painters.
#define QS_WIDGET_TEST_MAIN() \
    int main(int argc, char **argv) \
    { \
        QApplication application(argc, argv); \
        KeyboardFocusStyle::install(); \
        QApplication::setPalette(Palette::readable(QApplication::style()->standardPalette())); \
        const ::QuillstemTest::PainterWarnings painterWarnings; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return ::QuillstemTest::runRegisteredTests(argc, argv); \
    }
