#include "gui/status_bar.h"

#include <QLabel>
#include <algorithm>

#include <QProgressBar>
#include "app/status_text.h"

namespace orv::gui {

namespace {
constexpr int kMaxIconHeight = 24;
}  // namespace

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(true);
    text_ = new QLabel(this);
    text_->setTextFormat(Qt::PlainText);
    text_->setMinimumWidth(20);
    text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    progress_ = new QProgressBar(this);
    progress_->setTextVisible(false);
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
}

QString StatusBar::tidy_text(const QString& text) {
    return QString::fromStdString(app::help_text(text.toStdString()));
}

void StatusBar::set_text(const QString& text) {
    const QString t = tidy_text(text);
    if (text_->text() != t) text_->setText(t);
}

QString StatusBar::text() const {
    return text_->text();
}

void StatusBar::show_percent(const QString& text, int percent) {
    set_text(text);
    if (progress_->maximum() != 100) progress_->setRange(0, 100);
    progress_->setValue(std::clamp(percent, 0, 100));
    progress_->show();
    // The work runs on this thread: draw now, not when it is over.
    repaint();
}

void StatusBar::show_marquee(const QString& text) {
    set_text(text);
    progress_->setRange(0, 0);
    progress_->show();
    repaint();
}

void StatusBar::end_progress() {
    progress_->hide();
    progress_->setRange(0, 100);
    progress_->setValue(0);
}

bool StatusBar::progress_visible() const {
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
    if (p.height() > kMaxIconHeight) p = p.scaledToHeight(kMaxIconHeight, Qt::SmoothTransformation);
    icon_->setPixmap(p);
    icon_->show();
}

bool StatusBar::has_file_icon() const {
    return !icon_->isHidden();
}

}  // namespace orv::gui
