#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The response's event vocabulary. The application never sets an event; readers accept one.
enum class QuillstemCommandEvent { result, accepted, progress, completed, failed };

QString toWireText(QuillstemCommandEvent event);
std::optional<QuillstemCommandEvent> commandEventFromWireText(QStringView text);
size_t qHash(QuillstemCommandEvent event, size_t seed = 0) noexcept;
