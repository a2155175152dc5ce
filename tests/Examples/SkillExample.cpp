/*
 * Cuts Markdown into fenced blocks, each with its language tag, its lines and the 1-based line
 * where its content starts, then sorts each block into examples or the sender definition. `read`
 * appends to `examples`, so reading several files keeps them in the order of the calls. A later
 * block that defines "qs()" replaces the `sender` of an earlier one.
 */
#include "SkillExample.h"

#include <QStringList>

#include <algorithm>
#include <optional>

namespace {

struct Block
{
    // The text after the opening backticks, trimmed; a bare fence gives an empty language.
    QString language;
    int firstLine = 0; // 1-based line of the block's first content line
    QStringList lines;
};

QList<Block> fencedBlocks(const QString &markdown)
{
    QList<Block> blocks;
    std::optional<Block> open;
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString &line = lines.at(index);
        // Any line starting with backticks closes an open block, whatever follows them. A block
        // still open when the text ends is never appended.
        if (line.startsWith(QLatin1String("```"))) {
            if (open) {
                blocks.append(*open);
                open.reset();
            } else {
                open = Block{line.mid(3).trimmed(), int(index) + 2, {}};
            }
        } else if (open) {
            open->lines.append(line);
        }
    }
    return blocks;
}

} // namespace

void SkillExamples::read(const QString &file, const QString &markdown)
{
    for (const Block &block : fencedBlocks(markdown)) {
        if (block.language == QLatin1String("json")) {
            // The lines are joined with spaces, so a JSON object spread over several lines becomes
            // one request line.
            examples.append({file,
                             block.firstLine,
                             SkillExample::Kind::request,
                             block.lines.join(QLatin1Char(' '))});
            continue;
        }
        if (block.language != QLatin1String("sh"))
            continue;
        const bool definesSender
                = std::any_of(block.lines.cbegin(), block.lines.cend(), [](const QString &line) {
                      return line.startsWith(QLatin1String("qs()"));
                  });
        QStringList rest;
        bool calls = false;
        for (qsizetype index = 0; index < block.lines.size(); ++index) {
            const QString &line = block.lines.at(index);
            if (line.startsWith(QLatin1String("qs "))) {
                calls = true;
                examples.append(
                        {file, block.firstLine + int(index), SkillExample::Kind::call, line});
            } else {
                rest.append(line);
            }
        }
        // A block with "qs " lines but no "qs()" gives only its calls; its other lines are
        // dropped.
        if (definesSender)
            sender = rest.join(QLatin1Char('\n'));
        else if (!calls)
            examples.append({file,
                             block.firstLine,
                             SkillExample::Kind::script,
                             block.lines.join(QLatin1Char('\n'))});
    }
}
