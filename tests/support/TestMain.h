#pragma once

#include "Look/Palette.h"
#include "WidgetKit/KeyboardFocusStyle.h"
#include "support/FatalSignals.h"
#include "support/PainterWarnings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QStyle>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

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
    // Ours says which test died of a signal and ends its children (FatalSignals.h).
    // Qt Test only reads its arguments.
    std::vector<char *> arguments(argv, argv + argc);
    arguments.insert(arguments.begin() + 1, const_cast<char *>(FatalSignals::qtHandlerOff));
    int failures = 0;
    for (const TestFactory &factory : std::as_const(registeredTests())) {
        const std::unique_ptr<QObject> test = factory();
        FatalSignals::setCurrentClass(test->metaObject()->className());
        failures += QTest::qExec(test.get(), int(arguments.size()), arguments.data());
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
        ::QuillstemTest::FatalSignals::install(); \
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
        ::QuillstemTest::FatalSignals::install(); \
        QApplication application(argc, argv); \
        KeyboardFocusStyle::install(); \
        QApplication::setPalette(Palette::readable(QApplication::style()->standardPalette())); \
        const ::QuillstemTest::PainterWarnings painterWarnings; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return ::QuillstemTest::runRegisteredTests(argc, argv); \
    }
