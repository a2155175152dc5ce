#include "BoundedModals.h"
#include "support/TestMain.h"

#include <QFile>

// The desktop's colour scheme is light when the application starts: the theme reads it as Qt
// loads the theme, before any test runs. Every question a row opens ends by the row's bound.
int main(int argc, char **argv)
{
    ::QuillstemTest::FatalSignals::install();
    if (QFile scheme(qEnvironmentVariable("QUILLSTEM_TEST_THEME_FILE"));
        scheme.open(QIODevice::WriteOnly | QIODevice::Truncate))
        scheme.write("light\n");
    QApplication application(argc, argv);
    KeyboardFocusStyle::install();
    const ::QuillstemTest::PainterWarnings painterWarnings;
    const ::QuillstemTest::BoundedModals boundedModals;
    ChildReaper childReaper;
    QTEST_SET_MAIN_SOURCE_PATH
    return ::QuillstemTest::runRegisteredTests(argc, argv);
}
