/*
 * Reads property lists into QVariant trees. fromData tells the form from the bytes: binary when
 * libplist recognises its header, XML when the text opens like an XML plist, and the text form
 * otherwise. So any other input ends with the text parser's complaint. Binary and XML trees are
 * walked recursively by toVariant, which frees what libplist hands it and stops at the text
 * parser's depth limit.
 */
#include "PropertyList.h"

#include "OwnFiles.h"
#include "TextPropertyList.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

#include <limits>
#include <memory>

#include <plist/plist.h>

namespace {

// Seconds between 1970 and 2001, the epoch of property-list dates.
constexpr qint64 referenceDateOffset = 978307200;
using TextPropertyList::maximumDepth;

// The lists read from files are a bundle's Info.plist and the like, a few kilobytes; the bound
// only keeps a file someone made huge from being read whole.
constexpr qint64 maximumFileSize = 8 * 1024 * 1024;

// Lets a unique_ptr free a whole libplist tree when its root goes out of scope.
struct PlistDeleter
{
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistNode = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistDeleter>;

struct FreeDeleter
{
    void operator()(char *text) const { free(text); }
};

// Takes ownership of a string libplist allocated, frees it with free() on every path, and turns a
// null pointer into an empty QString.
QString takeText(char *text)
{
    const std::unique_ptr<char, FreeDeleter> owned(text);
    return owned ? QString::fromUtf8(owned.get()) : QString();
}

std::expected<QVariant, PropertyList::ReadError> toVariant(plist_t node, int depth)
{
    // Depth counts containers from the root at 0, so a file nested deeper than the text parser
    // allows fails here too instead of recursing without bound.
    if (depth > maximumDepth)
        return std::unexpected(
                PropertyList::ReadError{QStringLiteral("the values are nested too deeply")});
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVariant(value != 0);
    }
    case PLIST_UINT: {
        // libplist keeps integers unsigned; a value written negative comes back as its two's
        // complement, which the cast turns back into what the file meant.
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return QVariant(static_cast<qint64>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QVariant(value);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        char *text = nullptr;
        if (plist_get_node_type(node) == PLIST_KEY)
            plist_get_key_val(node, &text);
        else
            plist_get_string_val(node, &text);
        return QVariant(takeText(text));
    }
    case PLIST_DATA: {
        char *bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        const std::unique_ptr<char, FreeDeleter> owned(bytes);
        return QVariant(QByteArray(owned.get(), static_cast<qsizetype>(length)));
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // Worked: seconds 0 and microseconds 500000 give 978307200 * 1000 + 500 = 978307200500 ms
        // since 1970, half a second past the property-list epoch.
        const qint64 milliseconds = (referenceDateOffset + seconds) * 1000 + microseconds / 1000;
        return QVariant(QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC));
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return QVariant(static_cast<qint64>(value));
    }
    case PLIST_ARRAY: {
        QVariantList items;
        const uint32_t size = plist_array_get_size(node);
        for (uint32_t index = 0; index < size; ++index) {
            auto item = toVariant(plist_array_get_item(node, index), depth + 1);
            // The first failing element's error is passed up as it is; the items gathered so far
            // are dropped.
            if (!item)
                return item;
            items.append(*item);
        }
        return QVariant(items);
    }
    case PLIST_DICT: {
        QVariantMap entries;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            // libplist hands out a copy of each key that the caller frees; the value stays owned
            // by the tree.
            plist_dict_next_item(node, iterator, &key, &value);
            // A null value marks the end; any key returned with it is freed here, since takeText
            // is not reached.
            if (!value) {
                free(key);
                break;
            }
            const QString name = takeText(key);
            auto converted = toVariant(value, depth + 1);
            if (!converted) {
                free(iterator);
                return converted;
            }
            entries.insert(name, *converted);
        }
        free(iterator);
        return QVariant(entries);
    }
    default:
        return std::unexpected(PropertyList::ReadError{
                QStringLiteral("the property list holds a value of an unknown kind")});
    }
}

bool looksLikeXml(const QByteArray &data)
{
    QByteArrayView text(data);
    // A leading UTF-8 byte-order mark is skipped so that it does not hide the XML declaration;
    // leading whitespace is ignored too.
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    return text.trimmed().startsWith("<?xml") || text.trimmed().startsWith("<!DOCTYPE plist")
            || text.trimmed().startsWith("<plist");
}

} // namespace

namespace PropertyList {

std::expected<QVariant, ReadError> fromData(const QByteArray &data)
{
    // libplist takes the length as uint32_t; larger data is refused rather than truncated by the
    // cast below.
    if (data.size() > std::numeric_limits<uint32_t>::max())
        return std::unexpected(ReadError{QStringLiteral("the property list is too large")});
    const auto length = static_cast<uint32_t>(data.size());

    // Binary is tried first: plist_is_binary checks the fixed header, which needs at least its 8
    // bytes.
    if (data.size() >= 8 && plist_is_binary(data.constData(), length)) {
        plist_t root = nullptr;
        plist_from_bin(data.constData(), length, &root);
        const PlistNode owned(root);
        if (!owned)
            return std::unexpected(
                    ReadError{QStringLiteral("the binary property list is damaged")});
        return toVariant(owned.get(), 0);
    }
    if (looksLikeXml(data)) {
        plist_t root = nullptr;
        plist_from_xml(data.constData(), length, &root);
        const PlistNode owned(root);
        if (!owned)
            return std::unexpected(
                    ReadError{QStringLiteral("the XML property list is not well formed")});
        return toVariant(owned.get(), 0);
    }
    // Anything that is neither binary nor XML-looking, even plain garbage, ends up here; the text
    // parser's reason becomes the error.
    auto parsed = TextPropertyList::parse(data);
    if (!parsed)
        return std::unexpected(ReadError{std::move(parsed.error())});
    return std::move(*parsed);
}

std::expected<QVariant, ReadError> fromFile(const QString &path)
{
    // A bundle is the developer's or a build's: a pipe or a device in the list's place must not
    // stall us or be read without end.
    const auto data = OwnFiles::read(path, maximumFileSize);
    // Read failures carry the file reader's own description as the reason.
    if (!data)
        return std::unexpected(ReadError{data.error().description()});
    return fromData(*data);
}

} // namespace PropertyList
