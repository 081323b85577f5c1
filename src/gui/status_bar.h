// The status bar: help and progress text (part 0, with a progress bar after
// the text while a long operation runs), the document's icon (part 1), the
// row counters (part 2) and the clock (part 3).
//
// Part 0 is one label. The help texts of menu items and toolbar buttons
// (status tips, which the window is sent) are shown in that label over its
// own text rather than drawn by QStatusBar as a message of its own: the two
// could otherwise both be drawn, since a relayout of the bar (the file icon
// coming or going) shows the label again under the message.
#pragma once

#include <QPixmap>
#include <QStatusBar>
#include <functional>

class QLabel;
class QProgressBar;

namespace orv::gui {

class StatusBar : public QStatusBar {
    Q_OBJECT
  public:
    explicit StatusBar(QWidget* parent = nullptr);

    // The help text. Unless it is empty or begins with a blank, it is cut to
    // 254 characters and loses a final ideographic full stop or a single
    // final full stop.
    // A new text also ends a help text that was shown over the old one.
    void set_text(const QString& text);
    // What part 0 shows: the help text while one is shown, else the text.
    QString text() const;
    static QString tidy_text(const QString& text);

    // A help text shown over the text until an empty one ends it.
    void show_help(const QString& help);
    // While `paused` returns true (a cell is being edited and part 0 holds
    // its prompt), the help texts of buttons are not shown; those of an open
    // menu still are.
    void set_help_paused(std::function<bool()> paused);

    // A percentage (0..100) after the text, or a running bar of unknown length.
    void show_percent(const QString& text, int percent);
    void show_marquee(const QString& text);
    void end_progress();
    bool progress_visible() const;
    int progress_value() const;

    void set_counters(const QString& text);
    QString counters() const;
    void set_clock(const QString& text);
    QString clock() const;
    // Whether ':' and ' ' are equally wide here, so a blinking separator
    // never moves the text.
    bool clock_can_blink() const;

    void set_file_icon(const QPixmap& pixmap);  // a null pixmap hides the part
    bool has_file_icon() const;

  protected:
    // Takes the status tips sent to the window (see above).
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void show_part0();

    QString own_text_;  // set by set_text
    QString help_;      // shown over it while not empty
    std::function<bool()> help_paused_;
    QLabel* text_;
    QProgressBar* progress_;
    QLabel* icon_;
    QLabel* counters_;
    QLabel* clock_;
};

}  // namespace orv::gui
