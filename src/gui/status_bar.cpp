/*
 * StatusBar builds part 0 from a stretching text label followed by a progress bar, then adds the
 * icon, counters and clock as permanent widgets. Two strings feed the text label: own_text_ from
 * set_text and help_ from show_help, and show_part0 shows help_ while it is not empty, else
 * own_text_. The filter installed on the parent turns its status tip events into show_help calls.
 * The progress calls repaint at once because the work runs on the GUI thread.
 */
#include "gui/status_bar.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStatusTipEvent>
#include <algorithm>

#include "app/status_text.h"

namespace orv::gui {

namespace {
constexpr int kMaxIconHeight = 24;
}  // namespace

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(true);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("statusText"));
    text_->setTextFormat(Qt::PlainText);
    text_->setMinimumWidth(20);
    // The ignored horizontal policy lets a long text shrink to the 20-pixel minimum instead of
    // widening the bar.
    text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    progress_ = new QProgressBar(this);
    progress_->setTextVisible(false);
    // No taller than a text line, so showing progress does not make the bar taller.
    progress_->setMaximumHeight(fontMetrics().height());
    progress_->setRange(0, 100);
    progress_->hide();
    icon_ = new QLabel(this);
    icon_->hide();
    counters_ = new QLabel(this);
    counters_->setTextFormat(Qt::PlainText);
    clock_ = new QLabel(this);
    clock_->setTextFormat(Qt::PlainText);
    addWidget(text_, 2);
    addWidget(progress_, 1);
    addPermanentWidget(icon_);
    addPermanentWidget(counters_);
    addPermanentWidget(clock_);
    // Without a parent no status tips are caught.
    if (parent) parent->installEventFilter(this);
}

QString StatusBar::tidy_text(const QString& text) {
    return QString::fromStdString(app::help_text(text.toStdString()));
}

void StatusBar::set_text(const QString& text) {
    const QString t = tidy_text(text);
    // Repeating the current text while a help is shown does nothing, so a caller refreshing the
    // same text leaves the help up; a different text replaces own_text_ and ends the help.
    if (t == own_text_ && !help_.isEmpty()) return;  // the same text keeps the help over it
    own_text_ = t;
    help_.clear();
    show_part0();
}

QString StatusBar::text() const {
    return text_->text();
}

void StatusBar::show_help(const QString& help) {
    // An empty help clears help_, so part 0 shows own_text_ again.
    help_ = help.isEmpty() ? QString() : tidy_text(help);
    show_part0();
}

void StatusBar::set_help_paused(std::function<bool()> paused) {
    help_paused_ = std::move(paused);
}

void StatusBar::show_part0() {
    const QString& shown = help_.isEmpty() ? own_text_ : help_;
    // The label is set only when its text changes.
    if (text_->text() != shown) text_->setText(shown);
}

bool StatusBar::eventFilter(QObject* watched, QEvent* event) {
    // Only status tips sent to the parent window are handled here; every other event goes to the
    // base class.
    if (event->type() != QEvent::StatusTip || watched != parent())
        return QStatusBar::eventFilter(watched, event);
    const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
    const bool menu_open = qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
    // An empty tip always passes, so a help can always be ended; a non-empty one is shown while a
    // menu is open, when no pause test is set, or when it returns false. The event is consumed in
    // every case, so QStatusBar never draws the tip as a message of its own.
    if (tip.isEmpty() || menu_open || !help_paused_ || !help_paused_()) show_help(tip);
    return true;
}

void StatusBar::show_percent(const QString& text, int percent) {
    set_text(text);
    // show_marquee leaves the range at 0..0; it is set back to 0..100 before the value.
    if (progress_->maximum() != 100) progress_->setRange(0, 100);
    progress_->setValue(std::clamp(percent, 0, 100));
    progress_->show();
    // The work runs on this thread: draw now, not when it is over.
    repaint();
}

void StatusBar::show_marquee(const QString& text) {
    set_text(text);
    // A 0..0 range makes QProgressBar show a busy indicator instead of a value.
    progress_->setRange(0, 0);
    progress_->show();
    repaint();
}

void StatusBar::end_progress() {
    progress_->hide();
    // Restoring the range and a zero value leaves the bar ready for the next show_percent.
    progress_->setRange(0, 100);
    progress_->setValue(0);
}

bool StatusBar::progress_visible() const {
    // Visibility relative to the bar, so this holds even while the window itself is hidden.
    return progress_->isVisibleTo(const_cast<StatusBar*>(this));
}

int StatusBar::progress_value() const {
    return progress_->value();
}

void StatusBar::set_counters(const QString& text) {
    if (counters_->text() != text) counters_->setText(text);
}
QString StatusBar::counters() const {
    return counters_->text();
}

void StatusBar::set_clock(const QString& text) {
    if (clock_->text() != text) clock_->setText(text);
}
QString StatusBar::clock() const {
    return clock_->text();
}

bool StatusBar::clock_can_blink() const {
    const QFontMetrics fm(clock_->font());
    return fm.horizontalAdvance(QLatin1Char(':')) == fm.horizontalAdvance(QLatin1Char(' '));
}

void StatusBar::set_file_icon(const QPixmap& pixmap) {
    if (pixmap.isNull()) {
        icon_->clear();
        icon_->hide();
        return;
    }
    QPixmap p = pixmap;
    // Only taller images are scaled, keeping their aspect ratio: 32x32 becomes 24x24, while a
    // 16x16 image stays as it is.
    if (p.height() > kMaxIconHeight) p = p.scaledToHeight(kMaxIconHeight, Qt::SmoothTransformation);
    icon_->setPixmap(p);
    icon_->show();
}

bool StatusBar::has_file_icon() const {
    // isHidden reflects an explicit hide, so the answer does not depend on whether the window is
    // shown.
    return !icon_->isHidden();
}

}  // namespace orv::gui
