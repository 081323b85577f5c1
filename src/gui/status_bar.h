// The status bar: help and progress text (part 0, with a progress bar after
// the text while a long operation runs), the document's icon (part 1), the
// row counters (part 2) and the clock (part 3).
#pragma once

#include <QPixmap>
#include <QStatusBar>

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
    void set_text(const QString& text);
    QString text() const;
    static QString tidy_text(const QString& text);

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

  private:
    QLabel* text_;
    QProgressBar* progress_;
    QLabel* icon_;
    QLabel* counters_;
    QLabel* clock_;
};

}  // namespace orv::gui
