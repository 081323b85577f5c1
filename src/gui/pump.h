// The pump of long loops. Loading, saving and the other long operations run
// on the GUI thread; between items they call pump() so that the window keeps
// painting and its timers keep running. User input that arrives meanwhile
// (keys, clicks, the wheel, closing the window, drops) is taken and dropped,
// so nothing can start another command in the middle of one; a press of Esc
// among it is kept until a caller that watches for Esc asks.
#pragma once

namespace orv::gui {

// Handles pending paint, timer and other non-input events. Returns true when
// `watch_esc` is set and Esc was pressed since the operation began (the
// press counts once). Calls closer together than a few milliseconds only
// answer the Esc question, so a loop may call this for every item.
bool pump(bool watch_esc);

// Whether a pump is handling events right now (timers that start commands
// of their own, such as the auto-save, wait while this is true).
bool pumping();

// One long operation: the wait cursor while it lasts, and an Esc pressed
// before it began or left over at its end does not count.
class LongOperation {
  public:
    LongOperation();
    ~LongOperation();
    LongOperation(const LongOperation&) = delete;
    LongOperation& operator=(const LongOperation&) = delete;
};

// The wait cursor while a short operation runs, without the pump.
class WaitCursor {
  public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace orv::gui
