// How the program's windows appear and go: dialogs are centred over their
// owner inside the available screen area and, with "Fade Window" on, fade in
// to a slightly translucent 243 of 255 and fade out to nothing when they
// close; the main window fades in to fully opaque at start-up. With the flag
// off no window is ever made translucent.
//
// Every dialog the program shows is one of the Faded<...> types below (or is
// run through decorate()), so the rule lives in this one place.
#pragma once

#include <QPoint>
#include <QRect>
#include <QShowEvent>
#include <QSize>
#include <functional>
#include <vector>

class QWidget;

namespace orv::app {
class Settings;
}

namespace orv::gui {

inline constexpr int kDialogAlpha = 243;
inline constexpr int kMainWindowAlpha = 255;
inline constexpr int kFadeStep = 16;
inline constexpr int kFadeIntervalMs = 20;
inline constexpr int kWorkAreaMargin = 7;

// The alpha values a fade-in to `target` goes through: 0, 16, 32, ... and
// finally the target itself.
std::vector<int> fade_in_steps(int target);
// The alpha values of a fade-out: 243, 227, ... down to 0.
std::vector<int> fade_out_steps();

// Where a window of `size` goes: centred over `owner`, then kept inside
// `work` with a margin of 7 pixels (the top and left edges win when the
// window is larger than the area).
QPoint centred_position(const QRect& owner, const QSize& size, const QRect& work);

// The settings whose "Fade Window" flag decides (nullptr: never fade). The
// main window registers its settings here.
void set_fade_settings(const app::Settings* settings);
const app::Settings* fade_settings();
bool fade_enabled();

// Every alpha value the fades set passes through this function; tests
// install a recorder, since a platform plugin may ignore window opacity.
// nullptr restores the default, which sets the window's opacity.
using OpacitySetter = std::function<void(QWidget* window, int alpha)>;
void set_opacity_setter(OpacitySetter setter);

// Shows the window fading in to `target` (every 20 ms by 16) when fading is
// on; otherwise shows it normally. Returns at once; the fade runs on a timer.
// At 255 the window ends fully opaque.
void show_fading(QWidget* window, int target);
// Starts a fade-in of a window that is about to be shown (alpha 0 now, the
// steps on a timer). Does nothing when fading is off.
void start_fade_in(QWidget* window, int target);
// Fades a shown window out (243 down to 0, 20 ms apart), returning when it
// is done; only paint and timer events are handled meanwhile. Does nothing
// when fading is off.
void fade_out(QWidget* window);

// Moves a dialog to its centred place over its owner (its parent's window,
// or the screen) inside the available screen area.
void centre_over_owner(QWidget* dialog);

// A dialog class that centres and fades itself in when shown and fades out
// when it closes.
template <class Dialog>
class Faded : public Dialog {
  public:
    using Dialog::Dialog;

    // Every way of closing a dialog (its buttons, Esc, the close box) ends
    // in hiding it.
    void setVisible(bool visible) override {
        if (visible && !this->isVisible()) start_fade_in(this, kDialogAlpha);
        if (!visible && this->isVisible()) fade_out(this);
        Dialog::setVisible(visible);
    }

  protected:
    // The size is final here (message boxes fit themselves to their text on
    // showing) and the window is not on the screen yet.
    void showEvent(QShowEvent* event) override {
        Dialog::showEvent(event);
        if (!event->spontaneous()) centre_over_owner(this);
    }
};

}  // namespace orv::gui
