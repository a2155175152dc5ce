#include "RunLogFilters.h"

#include "Models/BuildOutputLines.h"
#include "Services/RunLogLines.h"

#include <QByteArray>

#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#    include <emmintrin.h>
#endif

namespace {

// A text as units of one width, with what the filters need of it in that width.
struct Units16
{
    const char16_t *data;
    qsizetype size;

    qsizetype lineFeedFrom(qsizetype from) const
    {
        return QStringView(data, size).indexOf(u'\n', from);
    }
    qsizetype lineFeedBefore(qsizetype position) const
    {
        return position == 0 ? -1 : QStringView(data, size).lastIndexOf(u'\n', position - 1);
    }
    bool tellsOfFailure(qsizetype begin, qsizetype end) const
    {
        return BuildOutputLines::tellsOfFailure(QStringView(data + begin, end - begin));
    }
    std::optional<RunnerOperationStage> stageHeader(qsizetype begin,
                                                    qsizetype end,
                                                    bool &isHeader) const
    {
        const std::optional<QStringView> name
                = RunLogLines::stageHeaderName(QStringView(data + begin, end - begin));
        isHeader = name.has_value();
        return name ? parseRunnerOperationStage(*name) : std::nullopt;
    }
};

struct Units8
{
    const char *data;
    qsizetype size;

    qsizetype lineFeedFrom(qsizetype from) const
    {
        // An empty log has no data at all, which memchr may not be given.
        if (from >= size)
            return -1;
        const void *found = std::memchr(data + from, '\n', size_t(size - from));
        return found ? static_cast<const char *>(found) - data : -1;
    }
    qsizetype lineFeedBefore(qsizetype position) const
    {
        if (position == 0)
            return -1;
        const void *found = memrchr(data, '\n', size_t(position));
        return found ? static_cast<const char *>(found) - data : -1;
    }
    bool tellsOfFailure(qsizetype begin, qsizetype end) const
    {
        return BuildOutputLines::tellsOfFailure(QByteArrayView(data + begin, end - begin));
    }
    std::optional<RunnerOperationStage> stageHeader(qsizetype begin,
                                                    qsizetype end,
                                                    bool &isHeader) const
    {
        isHeader = false;
        // Every header starts with "="; only such a piece is decoded to be sure.
        if (begin == end || data[begin] != '=')
            return std::nullopt;
        const QString piece = QString::fromUtf8(data + begin, end - begin);
        const std::optional<QStringView> name = RunLogLines::stageHeaderName(piece);
        isHeader = name.has_value();
        return name ? parseRunnerOperationStage(*name) : std::nullopt;
    }
};

// The first place from `from` on where one of the pairs starts; the text's size when none does.
template<typename Char>
qsizetype nextCandidate(const Char *data, qsizetype size, qsizetype from)
{
    qsizetype i = from;
#if defined(__SSE2__)
    constexpr bool wide = sizeof(Char) == 2;
    const auto splat = [](char c) {
        if constexpr (wide)
            return _mm_set1_epi16(c);
        else
            return _mm_set1_epi8(c);
    };
    const auto equal = [](__m128i a, __m128i b) {
        if constexpr (wide)
            return _mm_cmpeq_epi16(a, b);
        else
            return _mm_cmpeq_epi8(a, b);
    };
    const __m128i lower = splat(0x20);
    const __m128i f = splat('f');
    const __m128i a = splat('a');
    const __m128i t = splat('t');
    const __m128i iLetter = splat('i');
    const __m128i r = splat('r');
    const __m128i colon = splat(':');
    constexpr qsizetype lanes = 16 / sizeof(Char);
    while (size - i > lanes) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i + 1));
        const __m128i hereFolded = _mm_or_si128(here, lower);
        const __m128i nextFolded = _mm_or_si128(next, lower);
        const __m128i found = _mm_or_si128(
                _mm_or_si128(_mm_and_si128(equal(hereFolded, f), equal(nextFolded, a)),
                             _mm_and_si128(equal(hereFolded, t), equal(nextFolded, iLetter))),
                _mm_and_si128(equal(hereFolded, r), equal(next, colon)));
        if (const int mask = _mm_movemask_epi8(found))
            return i + __builtin_ctz(unsigned(mask)) / qsizetype(sizeof(Char));
        i += lanes;
    }
#endif
    for (; i + 1 < size; ++i) {
        // Only ASCII capitals fold to the letters looked for; any other unit or byte stays apart.
        const unsigned here = unsigned(std::make_unsigned_t<Char>(data[i])) | 0x20;
        const unsigned next = unsigned(std::make_unsigned_t<Char>(data[i + 1]));
        if ((here == 'f' && (next | 0x20) == 'a') || (here == 't' && (next | 0x20) == 'i')
            || (here == 'r' && next == ':'))
            return i;
    }
    return size;
}

// The pieces that pass, gathered in the text's own width.
template<typename Units, typename Gathered>
void gather(const Units &text, const RunLogFilters &filters, Gathered &gathered)
{
    // Both filters are the stage's pieces, each given a line feed, filtered again: a piece that
    // still ends with a carriage return then loses that one too.
    const int filtersAgain = filters.stage && filters.failuresOnly ? 1 : 0;
    const auto add = [&](qsizetype begin, qsizetype end) {
        // A carriage return right before a line feed belongs to the line end.
        const qsizetype lineEnd = end;
        const int chops = (end < text.size ? 1 : 0) + filtersAgain;
        for (int chopped = 0; chopped < chops && end > begin && text.data[end - 1] == '\r';
             ++chopped)
            --end;
        // A line kept as it stands, line feed and all, is a piece of the text itself: runs of
        // them are copied in one go.
        if (end == lineEnd && end < text.size) {
            gathered.take(text.data, begin, end + 1);
            return;
        }
        gathered.take(text.data, begin, end);
        gathered.append('\n');
    };
    const auto pieceEnd = [&](qsizetype from) {
        const qsizetype lineFeed = text.lineFeedFrom(from);
        return lineFeed < 0 ? text.size : lineFeed;
    };
    const auto passes = [&](qsizetype begin, qsizetype end) {
        qsizetype chopped = end;
        if (chopped > begin && chopped < text.size && text.data[chopped - 1] == '\r')
            --chopped;
        return text.tellsOfFailure(begin, chopped);
    };

    if (!filters.stage) {
        // Only the pieces around a pair are tested; the rest is skipped a block at a time.
        qsizetype from = 0;
        while (from < text.size) {
            const qsizetype candidate = nextCandidate(text.data, text.size, from);
            if (candidate >= text.size)
                break;
            const qsizetype begin = text.lineFeedBefore(candidate) + 1;
            const qsizetype end = pieceEnd(candidate);
            if (begin >= from && passes(begin, end))
                add(begin, end);
            from = end + 1;
        }
        return;
    }

    std::optional<RunnerOperationStage> current;
    qsizetype begin = 0;
    while (true) {
        const qsizetype end = pieceEnd(begin);
        qsizetype chopped = end;
        if (chopped > begin && end < text.size && text.data[chopped - 1] == '\r')
            --chopped;
        bool isHeader = false;
        const std::optional<RunnerOperationStage> header
                = text.stageHeader(begin, chopped, isHeader);
        if (isHeader)
            current = header;
        else if (current == filters.stage && (!filters.failuresOnly || passes(begin, end)))
            add(begin, end);
        if (end >= text.size)
            return;
        begin = end + 1;
    }
}

// What passes, gathered in the text's own width. The text's pieces are taken as a run that grows
// while they follow one another, and copied when the run ends.
template<typename Char, typename Text>
struct Gathered
{
    Text text;
    const Char *runData = nullptr;
    qsizetype runBegin = 0;
    qsizetype runEnd = 0;

    void take(const Char *data, qsizetype begin, qsizetype end)
    {
        if (data == runData && begin == runEnd) {
            runEnd = end;
            return;
        }
        flush();
        runData = data;
        runBegin = begin;
        runEnd = end;
    }
    void append(char c)
    {
        flush();
        text.append(c);
    }
    Text &finished()
    {
        flush();
        return text;
    }
    void flush()
    {
        if (runData && runEnd > runBegin)
            text.append(runData + runBegin, runEnd - runBegin);
        runData = nullptr;
        runBegin = runEnd = 0;
    }
};

struct Text16
{
    QString string;
    void append(const char16_t *data, qsizetype size) { string.append(QStringView(data, size)); }
    void append(char c) { string.append(QChar(c)); }
};

struct Text8
{
    QByteArray bytes;
    void append(const char *data, qsizetype size) { bytes.append(data, size); }
    void append(char c) { bytes.append(c); }
};

// Instead of gathering, keeps where the one stretch of the text that passes lies; gives up at a
// second stretch or a line feed that is not the text's own before more of the text.
template<typename Char>
struct OneStretch
{
    RunLogFilters::Stretch stretch;
    bool taken = false;
    bool isOne = true;

    void take(const Char *, qsizetype begin, qsizetype end)
    {
        if (!taken) {
            stretch.from = begin;
            stretch.size = end - begin;
            taken = true;
        } else if (begin != stretch.from + stretch.size || stretch.addsLineFeed) {
            isOne = false;
        } else {
            stretch.size = end - stretch.from;
        }
    }
    void append(char)
    {
        if (stretch.addsLineFeed)
            isOne = false;
        stretch.addsLineFeed = true;
    }
};

using Gathered16 = Gathered<char16_t, Text16>;
using Gathered8 = Gathered<char, Text8>;

} // namespace

QString RunLogFilters::apply(QStringView text) const
{
    Gathered16 gathered;
    gather(Units16{reinterpret_cast<const char16_t *>(text.utf16()), text.size()}, *this, gathered);
    return std::move(gathered.finished().string);
}

QString RunLogFilters::apply(QByteArrayView utf8) const
{
    Gathered8 gathered;
    gather(Units8{utf8.data(), utf8.size()}, *this, gathered);
    return QString::fromUtf8(gathered.finished().bytes);
}

std::optional<RunLogFilters::Stretch> RunLogFilters::asOneStretch(QStringView text) const
{
    OneStretch<char16_t> found;
    gather(Units16{reinterpret_cast<const char16_t *>(text.utf16()), text.size()}, *this, found);
    if (!found.isOne)
        return std::nullopt;
    return found.stretch;
}

std::optional<RunLogFilters::Stretch> RunLogFilters::asOneStretch(QByteArrayView utf8) const
{
    OneStretch<char> found;
    gather(Units8{utf8.data(), utf8.size()}, *this, found);
    if (!found.isOne)
        return std::nullopt;
    return found.stretch;
}
