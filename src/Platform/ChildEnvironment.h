#pragma once

#include <QMap>
#include <QProcessEnvironment>
#include <QString>

namespace ChildEnvironment {

// A name a child can be given as written: not empty, without "=" (which would set another
// variable) and without NUL (which would cut the entry short).
bool isPassableName(const QString &name);
// A value or a launch argument a child receives whole: without NUL, where exec would cut it.
bool isPassableValue(const QString &value);

// Exactly these variables and nothing inherited; entries no child could be given are left out.
QProcessEnvironment exactly(const QMap<QString, QString> &environment);

} // namespace ChildEnvironment
