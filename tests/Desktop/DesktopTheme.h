#pragma once

#include <QByteArray>
#include <QFile>

namespace QuillstemTest {

// Switches the test's desktop theme to "light" or "dark", as the desktop's settings tool does:
// by writing the theme's file, which the theme watches.
inline bool switchScheme(const QByteArray &scheme)
{
    QFile file(qEnvironmentVariable("QUILLSTEM_TEST_THEME_FILE"));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(scheme + '\n') > 0;
}

} // namespace QuillstemTest
