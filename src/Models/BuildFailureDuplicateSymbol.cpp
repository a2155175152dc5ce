/*
 * Reads a linker's report of a symbol defined twice. begins spots its first line, and read takes
 * the listed objects below it from the shared cursor. It then builds a duplicateSymbol failure
 * whose headline names the symbol and the objects.
 */
#include "BuildFailureDuplicateSymbol.h"

#include "Models/BuildOutputLines.h"

#include <string>

namespace BuildFailureDuplicateSymbol {

bool begins(QStringView linker)
{
    return linker.startsWith(u"duplicate symbol ") && linker.endsWith(u" in:");
}

BuildFailure read(BuildFailureLines::Cursor &lines, QStringView line, QStringView linker)
{
    static constexpr qsizetype prefixSize = std::char_traits<char>::length("duplicate symbol ");
    static constexpr qsizetype suffixSize = std::char_traits<char>::length(" in:");
    // The 17-character prefix and 4-character suffix are cut off, then any matching quotes:
    // "duplicate symbol '_x' in:" gives "_x".
    const QStringView symbol = BuildFailureLines::unquoted(
            linker.sliced(prefixSize, linker.size() - prefixSize - suffixSize).trimmed());
    QStringList objects;
    const QList<QStringView> block
            = BuildFailureLines::linkerList(lines, line, u"duplicate", [&](QStringView listed) {
                  objects.append(BuildFailureLines::lastComponent(listed.trimmed()));
              });

    QString text = QStringLiteral("Duplicate symbol ") + symbol.toString();
    // Three objects a.o, b.o and c.o give "Duplicate symbol _x in a.o, b.o and 1 more"; none gives
    // the symbol alone.
    if (objects.size() == 1)
        text += QStringLiteral(" in ") + objects.constFirst();
    else if (objects.size() == 2)
        text += QStringLiteral(" in ") + objects.at(0) + QStringLiteral(" and ") + objects.at(1);
    else if (objects.size() > 2)
        text += QStringLiteral(" in %1, %2 and %3 more")
                        .arg(objects.at(0), objects.at(1))
                        .arg(objects.size() - 2);
    return BuildFailure{BuildFailure::Kind::duplicateSymbol,
                        BuildOutputLines::cutHeadline(text),
                        BuildFailureLines::strings(block),
                        BuildFailureLines::joined(block)};
}

} // namespace BuildFailureDuplicateSymbol
