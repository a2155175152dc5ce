/*
 * Recognizes a linker's list of undefined symbols and turns it into one failure. The scanner calls
 * begins() on the trimmed line without "ld: ", then read(), which walks the list through
 * linkerList and keeps the first symbol and the first reference under it for the headline.
 */
#include "BuildFailureMissingSymbol.h"

#include "Models/BuildOutputLines.h"

#include <QRegularExpression>

namespace {

const QRegularExpression &referencedSymbolPattern()
{
    // An indented line ending in ", referenced from:"; the lazy symbol capture leaves that ending
    // out.
    static const QRegularExpression pattern(
            QStringLiteral(R"(^\s+(?<symbol>\S.*?), referenced from:\s*$)"));
    return pattern;
}

} // namespace

namespace BuildFailureMissingSymbol {

bool begins(QStringView linker)
{
    return linker.startsWith(u"Undefined symbols") && linker.endsWith(u':');
}

BuildFailure read(BuildFailureLines::Cursor &lines, QStringView line, QStringView linker)
{
    QStringView symbol;
    QStringView reference;
    bool inFirstSymbol = false;
    const QList<QStringView> block = BuildFailureLines::linkerList(
            lines, line, u"symbol(s) not found", [&](QStringView listed) {
                const QRegularExpressionMatch found = referencedSymbolPattern().match(listed);
                if (found.hasMatch()) {
                    // True only while the first matching line is being read, since the symbol is
                    // still empty only then; later symbols turn it off, so their references are
                    // skipped.
                    inFirstSymbol = symbol.isEmpty();
                    if (inFirstSymbol)
                        symbol = BuildFailureLines::unquoted(found.capturedView(u"symbol"));
                } else if (inFirstSymbol && reference.isEmpty()) {
                    reference = listed.trimmed();
                }
            });

    QString text;
    if (symbol.isEmpty()) {
        // With no symbol found, the headline is the linker line without the colon that begins()
        // requires.
        text = linker.chopped(1).toString();
    } else {
        text = QStringLiteral("Undefined symbol ") + symbol.toString();
        // "in main.o" gives "Undefined symbol _foo, referenced in main.o"; "_main in main.o" gives
        // ", referenced from _main in main.o".
        if (!reference.isEmpty())
            text += (reference.startsWith(u"in ") ? QStringLiteral(", referenced ")
                                                  : QStringLiteral(", referenced from "))
                    + reference.toString();
    }
    return BuildFailure{BuildFailure::Kind::missingSymbol,
                        BuildOutputLines::cutHeadline(text),
                        BuildFailureLines::strings(block),
                        BuildFailureLines::joined(block)};
}

} // namespace BuildFailureMissingSymbol
