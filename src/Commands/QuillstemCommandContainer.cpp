/*
 * Converts a discovered project container to and from its JSON record in the command protocol. The
 * record has three plain strings: name, path and kind.
 */
#include "QuillstemCommandContainer.h"

#include "Commands/CommandJson.h"
#include "Models/PathText.h"

using namespace Qt::StringLiterals;

QuillstemCommandContainer QuillstemCommandContainer::from(const ProjectContainer &container)
{
    // The name is taken from the path, so a container at /work/App.xcodeproj is named
    // App.xcodeproj; only the kind is turned into its wire word.
    return {.name = PathText::lastPathComponent(container.path).toString(),
            .path = container.path,
            .kind = toWireText(container.kind)};
}

QJsonObject QuillstemCommandContainer::toJson() const
{
    return QJsonObject{{u"name"_s, name}, {u"path"_s, path}, {u"kind"_s, kind}};
}

JsonResult<QuillstemCommandContainer> QuillstemCommandContainer::fromJson(const QJsonObject &object)
{
    CommandJsonReader read(object);
    QuillstemCommandContainer container{
            .name = read.string(u"name"_s),
            .path = read.string(u"path"_s),
            .kind = read.string(u"kind"_s),
    };
    // All three strings are read before finish, which turns the assembled record and the reader's
    // outcome into the JsonResult.
    return read.finish(std::move(container));
}
