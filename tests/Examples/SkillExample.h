#pragma once

#include <QList>
#include <QString>

// One request the agent skill shows, as the skill's text has it.
struct SkillExample
{
    enum class Kind {
        request, // a JSON request line, sent as it is
        call, // "qs COMMAND [FIELDS]": a call of the skill's python sender
        script, // a shell block of its own that sends and prints its answers
    };

    QString file;
    int line = 0;
    Kind kind = Kind::request;
    QString text;
};

// The examples of the skill's Markdown files, in the order they appear, and the definition of the
// python sender that the calls need. Examples live in fenced blocks: a "json" block is one
// request; in an "sh" block each line starting with "qs " is a call, the block defining "qs()"
// is the sender (its other lines), and any other "sh" block is a script run whole.
struct SkillExamples
{
    QString sender;
    QList<SkillExample> examples;

    void read(const QString &file, const QString &markdown);
};
