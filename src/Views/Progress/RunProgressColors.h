#pragma once

#include <QColor>

class DynamicColor;
class QPalette;

// The colours both progress panels share, light or dark by the palette they are drawn with.
namespace RunProgressColors {

// "runProgressBackground": behind the whole panel.
const DynamicColor &background();
// "runProgressLogField": the boxes of the log tail, the diagnostics and the full error.
const DynamicColor &logField();
// "runProgressHairlineTrack": the track of the thin progress bar.
const DynamicColor &hairlineTrack();
// The faint wash behind the build log's open section.
QColor expandedSectionTint(const QPalette &palette);

} // namespace RunProgressColors
