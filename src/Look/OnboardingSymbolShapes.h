#pragma once

#include <QHash>
#include <QPainterPath>
#include <QString>

#include <functional>

// The bundled drawings of the symbols the onboarding walkthrough shows: its tiles and badges,
// the mock menu bar and the setup page, in the same 24 × 24 box as the rest.
QHash<QString, std::function<QPainterPath()>> onboardingSymbolShapes();
