/*
 * Converts between a window's outer rectangle, frame included, and the client geometry Qt sets. It
 * adds or removes the frame margins reported by the native window, and at start-up it places the
 * saved settings inside the screen's available area and applies the result.
 */
#include "gui/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace orv::gui {

QMargins frame_margins(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void set_outer_geometry(QWidget& window, const QRect& outer) {
    // The native window is made first, so that its frame is known.
    (void)window.winId();
    const QMargins m = frame_margins(window);
    window.setGeometry(outer.marginsRemoved(m));
}

QRect outer_normal_geometry(const QWidget& window) {
    const QRect normal = window.normalGeometry();
    const QRect g = normal.isValid() ? normal : window.geometry();
    return g.marginsAdded(frame_margins(window));
}

app::Placement place_at_start(QWidget& window, const app::WindowSettings& saved) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    // QRect's right and bottom are inclusive, so 1 is added to get exclusive edges: an area
    // spanning 0..1919 gives right 1920.
    const app::WorkArea work{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    const app::Placement place = app::place_main_window(saved, work, 1);
    set_outer_geometry(window, QRect(place.left, place.top, place.width, place.height));
    return place;
}

}  // namespace orv::gui
