#pragma once

#include "Look/Palette.h"
#include "Platform/ChildReaper.h"
#include "Platform/PendingSleeps.h"
#include "Platform/UnfinishedTasks.h"
#include "WidgetKit/KeyboardFocusStyle.h"
#include "support/FatalSignals.h"
#include "support/PainterWarnings.h"
#include "support/StrayWindows.h"
#include "support/TestBounds.h"

#include <QApplication>
#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QStyle>
#include <QTest>

#include <cstdio>
#include <cstring>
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

// "TestClass::function" (or "TestClass::function:tag") runs that function of that class alone,
// so that one check of an area can be run many times in a row; the classes that no such argument
// names are skipped. Qt Test's own arguments reach every class that runs.
inline int runRegisteredTests(int argc, char **argv)
{
    // Ours says which test died of a signal and ends its children (FatalSignals.h).
    // Qt Test only reads its arguments.
    std::vector<char *> common(argv, argv + argc);
    common.insert(common.begin() + 1, const_cast<char *>(FatalSignals::qtHandlerOff));
    std::vector<char *> selectors;
    std::erase_if(common, [&selectors](char *argument) {
        const bool selects = std::strstr(argument, "::") != nullptr;
        if (selects)
            selectors.push_back(argument);
        return selects;
    });
    int failures = 0;
    for (const TestFactory &factory : std::as_const(registeredTests())) {
        const std::unique_ptr<QObject> test = factory();
        const char *className = test->metaObject()->className();
        std::vector<char *> arguments = common;
        for (char *selector : selectors) {
            const std::size_t length = std::strlen(className);
            if (std::strncmp(selector, className, length) == 0 && selector[length] == ':'
                && selector[length + 1] == ':')
                arguments.push_back(selector + length + 2);
        }
        if (!selectors.empty() && arguments.size() == common.size())
            continue;
        FatalSignals::setCurrentClass(className);
        failures += QTest::qExec(test.get(), int(arguments.size()), arguments.data());
    }
    // Then as the application before its event loop stops for good: a stop's grace still waited
    // out when the last test ends is woken, so its task returns and frees what it holds rather
    // than being left suspended, and reported as leaked, as the process exits.
    PendingSleeps::wakeAll();
    if (!QTest::qWaitFor([] { return UnfinishedTasks::count() == 0; }, hangBoundMs(5000))) {
        std::fprintf(stderr,
                     "FAIL!  : %d tasks still awaited a child or a stop after the last test\n",
                     UnfinishedTasks::count());
        ++failures;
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
        ChildReaper childReaper; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return ::QuillstemTest::runRegisteredTests(argc, argv); \
    }

// Widget tests run in the application's own style, the one that draws the keyboard focus, start
// in the palette the application gives itself at start (the desktop's, its selection and
// placeholders made readable), and fail on a device painted by two painters and on a part shown
// as a window of its own before it was placed.
#define QS_WIDGET_TEST_MAIN() \
    int main(int argc, char **argv) \
    { \
        ::QuillstemTest::FatalSignals::install(); \
        QApplication application(argc, argv); \
        KeyboardFocusStyle::install(); \
        QApplication::setPalette(Palette::readable(QApplication::style()->standardPalette())); \
        const ::QuillstemTest::PainterWarnings painterWarnings; \
        const ::QuillstemTest::StrayWindows strayWindows; \
        ChildReaper childReaper; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return ::QuillstemTest::runRegisteredTests(argc, argv); \
    }
