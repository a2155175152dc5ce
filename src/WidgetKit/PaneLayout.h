#pragma once

#include <QtGlobal>

// The fixed metrics of a window of panes beside a sidebar, such as the settings window, in
// device-independent pixels (one per point). Every pane, the split view and the window read them
// from here so the window keeps one rhythm.
namespace PaneLayout {

inline constexpr qreal windowWidth = 820;
inline constexpr qreal windowHeight = 600;
inline constexpr qreal minimumWindowWidth = 720;
inline constexpr qreal minimumWindowHeight = 520;
inline constexpr qreal sidebarMinimumWidth = 220;
inline constexpr qreal sidebarIdealWidth = 260;
inline constexpr qreal sidebarMaximumWidth = 380;
inline constexpr qreal contentMaximumWidth = 540;
// The horizontal and the bottom padding are both 28 today, but they are tuned separately.
inline constexpr qreal paneHorizontalPadding = 28;
inline constexpr qreal paneTopPadding = 18;
inline constexpr qreal paneBottomPadding = 28;
inline constexpr qreal sectionSpacing = 14;

} // namespace PaneLayout
