#pragma once

#include <QtGlobal>

// A broken invariant is a bug, not a runtime failure: log it and let the caller recover.
// Test builds (QT_FORCE_ASSERTS) make it fatal so that the bug cannot go unnoticed.
#if defined(QT_FORCE_ASSERTS)
#    define QS_SOFT_ASSERT(cond) Q_ASSERT_X((cond), Q_FUNC_INFO, #cond)
#else
#    define QS_SOFT_ASSERT(cond) \
        ((cond) ? static_cast<void>(0) \
                : qWarning("Quillstem: invariant broken: %s (%s:%d)", #cond, __FILE__, __LINE__))
#endif

// Evaluates to the condition so that callers can branch on it: if (!QS_CHECK(x)) return;
#define QS_CHECK(cond) ([&]() -> bool { const bool ok_ = static_cast<bool>(cond); QS_SOFT_ASSERT(ok_); return ok_; }())
