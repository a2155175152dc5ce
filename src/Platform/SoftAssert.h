#pragma once

#include <QtGlobal>

// A broken invariant is a bug, not a runtime failure: QS_SOFT_ASSERT logs it and lets the caller
// recover. Only a process that asks for it with the environment variable
// QUILLSTEM_FATAL_SOFT_ASSERTS=1 ends at once: every test process does, so that the bug cannot go
// unnoticed there. The application, started without it, logs and goes on, whatever the build.
namespace SoftAssert {

// The name of the switch.
inline constexpr char fatalVariable[] = "QUILLSTEM_FATAL_SOFT_ASSERTS";

// Whether a broken invariant ends this process; the switch is read at each failure.
bool isFatal();
// Logs the broken invariant, then aborts when the switch asks for it.
void fail(const char *condition, const char *file, int line, const char *function);

} // namespace SoftAssert

#define QS_SOFT_ASSERT(cond) \
    ((cond) ? static_cast<void>(0) : ::SoftAssert::fail(#cond, __FILE__, __LINE__, Q_FUNC_INFO))

// Evaluates to the condition so that callers can branch on it: if (!QS_CHECK(x)) return;
#define QS_CHECK(cond) \
    ([&]() -> bool { \
        const bool ok_ = static_cast<bool>(cond); \
        if (!ok_) \
            ::SoftAssert::fail(#cond, __FILE__, __LINE__, Q_FUNC_INFO); \
        return ok_; \
    }())
