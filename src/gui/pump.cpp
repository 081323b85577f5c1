/*
 * Each pump() call runs one short event pass under a temporary application-wide InputHold filter,
 * so paint and timer events are handled while input is swallowed. g_pumping marks that pass for
 * pumping(), and g_esc carries an Esc press from the filter to the next pump(true). A static timer
 * spaces the passes kMinIntervalMs apart. LongOperation and WaitCursor push an override cursor and
 * pop it in their destructors, so their lifetimes must nest; LongOperation also clears g_esc at
 * both ends.
 */
#include "gui/pump.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>

namespace orv::gui {

namespace {
// In milliseconds: both the least gap between two event passes and the longest time one pass may
// spend in processEvents.
constexpr int kMinIntervalMs = 15;

// Also keeps a pump called from an event handled inside a pump from starting a second pass.
bool g_pumping = false;
bool g_esc = false;  // Esc was pressed and not yet reported

// Takes every user input event while it is installed; remembers Esc.
class InputHold : public QObject {
  protected:
    // Returning true consumes the event, so it never reaches its target; only events not listed
    // fall through to QObject's default handling.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::ShortcutOverride:
                // Accepted: the key is not a shortcut now; the key press
                // itself comes next and is taken below.
                event->accept();
                return true;
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) g_esc = true;
                return true;
            // Ignored and consumed, so closing the window during a pass leaves it open.
            case QEvent::Close:
                event->ignore();
                return true;
            case QEvent::KeyRelease:
            case QEvent::Shortcut:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::NonClientAreaMouseButtonPress:
            case QEvent::NonClientAreaMouseButtonRelease:
            case QEvent::NonClientAreaMouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TabletPress:
            case QEvent::TabletRelease:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
            case QEvent::InputMethod:
                return true;
            default:
                return QObject::eventFilter(watched, event);
        }
    }
};
}  // namespace

bool pump(bool watch_esc) {
    static QElapsedTimer since;
    QCoreApplication* app = QCoreApplication::instance();
    // An invalid timer lets the first call through; afterwards the gap counts from the end of the
    // last pass, e.g. calls 5 and 16 ms after it: only the one at 16 runs events.
    if (app && !g_pumping && (!since.isValid() || since.elapsed() >= kMinIntervalMs)) {
        InputHold hold;
        // Installed on the application, so it sees every object's events; it lives on this stack
        // frame and is removed before it is destroyed.
        app->installEventFilter(&hold);
        g_pumping = true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, kMinIntervalMs);
        g_pumping = false;
        app->removeEventFilter(&hold);
        since.start();
    }
    // Answered even when the pass was skipped; a press is reported once and then cleared.
    if (!watch_esc || !g_esc) return false;
    g_esc = false;
    return true;
}

bool pumping() {
    return g_pumping;
}

LongOperation::LongOperation() {
    g_esc = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

LongOperation::~LongOperation() {
    QApplication::restoreOverrideCursor();
    g_esc = false;
}

WaitCursor::WaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
    QApplication::restoreOverrideCursor();
}

}  // namespace orv::gui
