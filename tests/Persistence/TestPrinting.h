#pragma once

#include <QTest>

// The values' own toString(enum) returns a QString and hides QTest's printer from QCOMPARE, so
// enumerations are compared by their texts, which also reads better in a failure.
#define QS_COMPARE_ENUM(actual, expected) QCOMPARE(toWireText(actual), toWireText(expected))

#include "Services/RunHistoryError.h"

inline QString toWireText(RunHistoryError::Kind kind)
{
    return kind == RunHistoryError::Kind::operationInProgress
            ? QStringLiteral("operationInProgress")
            : QStringLiteral("removalFailed");
}

namespace QTest {
template<>
inline char *toString(const RunHistoryError &error)
{
    return QTest::toString(error.description());
}
} // namespace QTest
