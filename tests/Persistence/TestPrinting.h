#pragma once

#include <QTest>

// The values' own toString(enum) returns a QString and hides QTest's printer from QCOMPARE, so
// enumerations are compared by their texts, which also reads better in a failure.
#define QS_COMPARE_ENUM(actual, expected) QCOMPARE(toString(actual), toString(expected))
