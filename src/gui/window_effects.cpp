/*
 * Fades windows in and out and centres dialogs over their owner. A fade-in is a FadeIn child
 * object that steps the alpha on a timer and deletes itself; fade_out steps it down with a nested
 * event loop waiting between steps. Fading happens only while the settings from
 * set_fade_settings() have FadeWindow on, and every alpha goes through apply(), which a set
 * OpacitySetter takes over.
 */
#include "gui/window_effects.h"

#include <QBasicTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QTimerEvent>
#include <QWidget>
#include <algorithm>

#include "app/settings.h"

namespace orv::gui {

namespace {
const app::Settings* g_settings = nullptr;

OpacitySetter& setter() {
    static OpacitySetter s;
    return s;
}

// Alpha runs from 0 to 255 and maps to opacity 0.0 to 1.0 when no setter is set.
void apply(QWidget* window, int alpha) {
    if (setter()) {
        setter()(window, alpha);
    } else {
        window->setWindowOpacity(alpha / 255.0);
    }
}

// Raises a window's alpha step by step; removes itself when done or when the
// window is hidden before the end.
class FadeIn : public QObject {
  public:
    FadeIn(QWidget* window, int target)
        : QObject(window), window_(window), steps_(fade_in_steps(target)) {
        setObjectName(QStringLiteral("fadeIn"));
        // steps_ always holds at least the target, so front() exists; the first value shows at
        // once and the timer goes on from the second.
        apply(window_, steps_.front());
        next_ = 1;
        timer_.start(kFadeIntervalMs, this);
    }

  protected:
    void timerEvent(QTimerEvent* event) override {
        if (event->timerId() != timer_.timerId()) return;
        if (next_ >= steps_.size() || !window_->isVisible()) {
            timer_.stop();
            deleteLater();
            return;
        }
        apply(window_, steps_[next_++]);
    }

  private:
    QWidget* window_;
    std::vector<int> steps_;
    std::size_t next_ = 0;
    QBasicTimer timer_;
};

void stop_fade_in(QWidget* window) {
    for (QObject* child : window->children()) {
        if (auto* f = dynamic_cast<FadeIn*>(child)) {
            f->setParent(nullptr);
            delete f;
        }
    }
}
}  // namespace

std::vector<int> fade_in_steps(int target) {
    std::vector<int> out;
    // A target at or below 0 gives just {target}; any other rises from 0 by kFadeStep and ends
    // exactly on the target.
    for (int a = 0; a < target; a += kFadeStep) out.push_back(a);
    out.push_back(target);
    return out;
}

std::vector<int> fade_out_steps() {
    std::vector<int> out;
    for (int a = kDialogAlpha; a > 0; a -= kFadeStep) out.push_back(a);
    out.push_back(0);
    return out;
}

QPoint centred_position(const QRect& owner, const QSize& size, const QRect& work) {
    auto place = [](int owner_start, int owner_len, int len, int work_start, int work_len) {
        // With an owner at x 100 and width 800 and a window 400 wide, v = 100 + 200 = 300 before
        // the margin clamps.
        int v = owner_start + (owner_len - len) / 2;
        // Kept off the far edge first, so that a window larger than the area
        // still has its title bar and left edge on the screen.
        v = std::min(v, work_start + work_len - len - kWorkAreaMargin);
        v = std::max(v, work_start + kWorkAreaMargin);
        return v;
    };
    return {place(owner.x(), owner.width(), size.width(), work.x(), work.width()),
            place(owner.y(), owner.height(), size.height(), work.y(), work.height())};
}

void set_fade_settings(const app::Settings* settings) {
    g_settings = settings;
}
const app::Settings* fade_settings() {
    return g_settings;
}
bool fade_enabled() {
    return g_settings != nullptr && g_settings->flag(app::Flag::FadeWindow);
}

void set_opacity_setter(OpacitySetter s) {
    setter() = std::move(s);
}

void start_fade_in(QWidget* window, int target) {
    stop_fade_in(window);
    if (!fade_enabled()) {
        // Left over from a fade while the flag was on.
        if (window->windowOpacity() < 1.0) window->setWindowOpacity(1.0);
        return;
    }
    new FadeIn(window, target);
}

void show_fading(QWidget* window, int target) {
    start_fade_in(window, target);
    window->show();
}

void fade_out(QWidget* window) {
    if (!fade_enabled() || !window->isVisible()) return;
    stop_fade_in(window);
    // The wait loop runs events, and the window may be deleted during it; the guard then ends the
    // fade.
    QPointer<QWidget> guard(window);
    for (int alpha : fade_out_steps()) {
        if (!guard) return;
        apply(window, alpha);
        // There is no wait after the last step, so the caller goes on as soon as the window is
        // transparent.
        if (alpha == 0) break;
        QEventLoop wait;
        QTimer::singleShot(kFadeIntervalMs, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

void centre_over_owner(QWidget* dialog) {
    QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    // A hidden or missing owner falls back to the dialog's own screen, and the whole screen
    // becomes the area to centre over.
    QScreen* screen = owner && owner->isVisible() ? owner->screen() : dialog->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect work = screen->availableGeometry();
    const QRect over = owner && owner->isVisible() ? owner->frameGeometry() : screen->geometry();
    dialog->move(centred_position(over, dialog->frameGeometry().size(), work));
}

}  // namespace orv::gui
