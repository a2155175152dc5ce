#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// A self-check's verdict, from best to worst.
enum class QuillstemCommandDoctorCheckStatus { passed, warning, failed };

QString toWireText(QuillstemCommandDoctorCheckStatus status);
// Exact, case-sensitive match of one of the three words.
std::optional<QuillstemCommandDoctorCheckStatus> doctorCheckStatusFromWireText(QStringView text);
size_t qHash(QuillstemCommandDoctorCheckStatus status, size_t seed = 0) noexcept;
