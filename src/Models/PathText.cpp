/*
 * Takes path and file-name texts apart by searching views of the input for '/' and '.'. The
 * results point into the caller's text, so they last only as long as that text.
 */
#include "PathText.h"

namespace PathText {

QStringView withoutTrailingSlashes(QStringView path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QStringView lastPathComponent(QStringView path)
{
    path = withoutTrailingSlashes(path);
    // The root is its own last component: "/" and "///" both reduce to "/".
    if (path.size() == 1)
        return path;
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.sliced(slash + 1);
}

QStringView withoutPathExtension(QStringView fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.first(dot) : fileName;
}

} // namespace PathText
