// The main window's place on the screen as the settings keep it: left, top,
// width and height of the OUTER rectangle, the window frame included. Qt
// sizes a window without its frame, so the frame is added and taken off
// here; a window clamped to the foot of the work area then ends on it.
#pragma once

#include <QMargins>
#include <QRect>

#include "app/settings.h"

class QWidget;

namespace orv::gui {

// The frame the window system draws around a top-level window (none before
// the window exists or on a platform without frames).
QMargins frame_margins(const QWidget& window);

// Places a top-level window so that its outer rectangle is `outer`.
void set_outer_geometry(QWidget& window, const QRect& outer);

// The outer rectangle of the window in its normal (not maximised) state:
// what the settings store.
QRect outer_normal_geometry(const QWidget& window);

// The start-up placement: the stored [Window] values placed in the work area
// of the window's screen (app::place_main_window), applied to the outer
// rectangle. Returns the placement (its `show` tells whether to maximise).
app::Placement place_at_start(QWidget& window, const app::WindowSettings& saved);

}  // namespace orv::gui
