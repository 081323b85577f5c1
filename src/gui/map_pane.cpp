#include "gui/map_pane.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "gui/dialog_texts.h"

namespace orv::gui {

namespace {
const QColor kPaneEdge(0x71, 0x6F, 0x64);
const QColor kSplitterLine(0x7F, 0x9D, 0xB9);
const QColor kSplitterFill(0xC4, 0xDA, 0xFA);
const QColor kSplitterHot(0xF0, 0xF0, 0x60);
}  // namespace

MapPane::MapPane(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("mapPane"));
    setMinimumWidth(PaneSplitter::kMinSide);
    auto* label = new QLabel(dialog_text(DialogText::MapPanePlaceholder), this);
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
}

// The map page itself comes with the browser host; until then the pane
// never shows a page.
bool MapPane::is_open() const {
    return false;
}

void MapPane::send_option(int) {}

void MapPane::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setPen(kPaneEdge);
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
}

PaneSplitterHandle::PaneSplitterHandle(Qt::Orientation orientation, QSplitter* parent)
    : QSplitterHandle(orientation, parent) {
    setMouseTracking(true);
}

void PaneSplitterHandle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width();
    p.fillRect(rect(), palette().window());
    p.fillRect(QRect(2, 0, std::max(0, w - 3), height()),
               hover_ || dragging_ ? kSplitterHot : kSplitterFill);
    p.setPen(kSplitterLine);
    p.drawLine(w - 1, 0, w - 1, height() - 1);
    p.drawLine(1, 0, 1, height() - 1);
}

void PaneSplitterHandle::enterEvent(QEnterEvent* event) {
    QSplitterHandle::enterEvent(event);
    hover_ = true;
    update();
    Q_EMIT hoverChanged(true);
}

void PaneSplitterHandle::leaveEvent(QEvent* event) {
    QSplitterHandle::leaveEvent(event);
    hover_ = false;
    update();
    Q_EMIT hoverChanged(false);
}

void PaneSplitterHandle::mousePressEvent(QMouseEvent* event) {
    dragging_ = event->button() == Qt::LeftButton;
    update();
    QSplitterHandle::mousePressEvent(event);
}

void PaneSplitterHandle::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    update();
    QSplitterHandle::mouseReleaseEvent(event);
}

void PaneSplitterHandle::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) Q_EMIT closeRequested();
}

PaneSplitter::PaneSplitter(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
    setHandleWidth(kHandleWidth);
    setChildrenCollapsible(false);
    setOpaqueResize(true);
}

QSplitterHandle* PaneSplitter::createHandle() {
    auto* h = new PaneSplitterHandle(orientation(), this);
    connect(h, &PaneSplitterHandle::hoverChanged, this, &PaneSplitter::handleHoverChanged);
    connect(h, &PaneSplitterHandle::closeRequested, this, &PaneSplitter::closeRequested);
    return h;
}

PaneSplitterHandle* PaneSplitter::pane_handle() const {
    return count() > 1 ? qobject_cast<PaneSplitterHandle*>(handle(1)) : nullptr;
}

}  // namespace orv::gui
