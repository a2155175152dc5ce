/*
 * Maps the five response event cases to their wire words and back, and hashes an event by its
 * word. The parse loops over toWireText, so both directions stay in step.
 */
#include "QuillstemCommandEvent.h"

#include <QHash>

using namespace Qt::StringLiterals;

QString toWireText(QuillstemCommandEvent event)
{
    switch (event) {
    case QuillstemCommandEvent::result:
        return u"result"_s;
    case QuillstemCommandEvent::accepted:
        return u"accepted"_s;
    case QuillstemCommandEvent::progress:
        return u"progress"_s;
    case QuillstemCommandEvent::completed:
        return u"completed"_s;
    case QuillstemCommandEvent::failed:
        return u"failed"_s;
    }
    // Only a value cast outside the five cases gets here, and it gets empty text.
    return {};
}

std::optional<QuillstemCommandEvent> commandEventFromWireText(QStringView text)
{
    // The list must name every case, or the missing case's word would never parse back.
    for (const auto event : {QuillstemCommandEvent::result,
                             QuillstemCommandEvent::accepted,
                             QuillstemCommandEvent::progress,
                             QuillstemCommandEvent::completed,
                             QuillstemCommandEvent::failed}) {
        if (toWireText(event) == text)
            return event;
    }
    return std::nullopt;
}

size_t qHash(QuillstemCommandEvent event, size_t seed) noexcept
{
    // Equal events hash equally because each hashes its single wire word.
    return qHash(toWireText(event), seed);
}
