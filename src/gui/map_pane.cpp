/*
 * Hosts a web view that shows the map page in a pane beside the table, and a splitter handle that
 * highlights on hover or drag and closes the pane on double click. open_pane makes the view,
 * navigate loads a page file, and each tick polls the page's message queue by script. The page's
 * first answer, the program title, marks it ready; later messages starting with "<\t" are parsed
 * and applied to the document, while options and rows go to the page as PutGoogleMaps calls. A
 * generation counter, raised by navigate, close_pane and fail, makes replies from an earlier page
 * drop out.
 */
#include "gui/map_pane.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "app/app_state.h"
#include "gui/cell_editor.h"
#include "gui/dialog_texts.h"
#include "gui/main_window.h"
#include "gui/poi_view.h"
#include "gui/prompts.h"
#include "gui/qt_text.h"
#include "gui/status_bar.h"

namespace orv::gui {

namespace {
// Fixed colours: the pane's edge lines, and the handle's outer lines, normal fill and hover or
// drag fill.
const QColor kPaneEdge(0x71, 0x6F, 0x64);
const QColor kSplitterLine(0x7F, 0x9D, 0xB9);
const QColor kSplitterFill(0xC4, 0xDA, 0xFA);
const QColor kSplitterHot(0xF0, 0xF0, 0x60);
}  // namespace

// The minimum width is the splitter's kMinSide; the disabled label shows greyed placeholder text
// until a browser view exists.
MapPane::MapPane(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("mapPane"));
    setMinimumWidth(PaneSplitter::kMinSide);
    placeholder_ = new QLabel(dialog_text(DialogText::MapPanePlaceholder), this);
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setEnabled(false);
}

void MapPane::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setPen(kPaneEdge);
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
}

void MapPane::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // The browser sits at (1,1) so that the two edge lines stay visible.
    const QRect inside(1, 1, std::max(0, width() - 1), std::max(0, height() - 1));
    placeholder_->setGeometry(inside);
    if (view_) view_->setGeometry(inside);
}

PaneSplitterHandle::PaneSplitterHandle(Qt::Orientation orientation, QSplitter* parent)
    : QSplitterHandle(orientation, parent) {
    setMouseTracking(true);
}

// Layers, for width 6: background everywhere, then the fill over columns 2 to 4, then lines at
// columns 1 and 5; column 0 keeps the background.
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

// hover_ picks the hot fill in paintEvent; the signal is forwarded by PaneSplitter::createHandle.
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

// Only a left press counts as a drag; it is set before the base class moves the handle, so the
// drag is painted hot, and show_status_help leaves the status bar alone while it lasts.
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

// The double click is not passed to the base class; the splitter forwards the signal as its own
// closeRequested.
void PaneSplitterHandle::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) Q_EMIT closeRequested();
}

// Children cannot be collapsed by dragging, so the pane keeps at least its minimum width; with
// opaque resize the widgets follow the handle live.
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

// QSplitter always hides the handle at index 0, so the visible handle between table and pane is
// index 1; null while there are fewer than two widgets.
PaneSplitterHandle* PaneSplitter::pane_handle() const {
    return count() > 1 ? qobject_cast<PaneSplitterHandle*>(handle(1)) : nullptr;
}

// ---- the browser host ----

namespace {

// Yields an empty string while the page's GetGoogleMaps is not defined yet, which poll treats as
// no message.
const QString kPollScript =
    QStringLiteral("typeof GetGoogleMaps === 'function' ? String(GetGoogleMaps()) : ''");

// Keys the page keeps while it has the focus: typing into its search box and
// moving in it. Everything with Ctrl or Alt and the function keys stay the
// window's shortcuts (F5, Ctrl+S, ...).
bool page_keeps_key(const QKeyEvent& key) {
    // Any of these modifiers, the function keys and Escape go to the window instead, so F5 or
    // Ctrl+S still work while the page has the focus.
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (key.key() >= Qt::Key_F1 && key.key() <= Qt::Key_F35) return false;
    if (key.key() == Qt::Key_Escape) return false;
    return true;
}

}  // namespace

// The document's notices the page mirrors.
class MapPane::Listener : public table::DocumentListener {
  public:
    // Holds a reference to its pane; the pane owns it and unregisters it from the table in its
    // destructor.
    explicit Listener(MapPane& pane) : pane_(pane) {}
    // The marker goes with the row's old texts; the row (when selected) is
    // shown again with its new ones at the next tick.
    void page_row_changing(int row) override {
        pane_.remove_marker(row);
        pane_.map_sync_ = true;
    }
    void selection_changed() override { pane_.map_sync_ = true; }
    // Each setting maps to a pair of PutGoogleMaps codes, one per state: DMS on sends 5 and off
    // sends 6, compass 7 or 8, metric 9 or 10, longitude first 3 or 4.
    void page_notation_changed() override {
        const app::Settings& s = pane_.window_->app().settings();
        pane_.send_option(s.flag(app::Flag::DmsFormat) ? 5 : 6);
        pane_.send_option(s.flag(app::Flag::CompassDirection) ? 7 : 8);
    }
    void page_unit_changed() override { pane_.send_option(pane_.window_->app().metric() ? 9 : 10); }
    void page_display_order_changed() override {
        pane_.send_option(pane_.window_->app().lng_first() ? 3 : 4);
    }

  private:
    MapPane& pane_;
};

// The listener is removed from the table it was added to, before listener_ dies; window_ is
// cleared before the view is deleted, so handlers that check it return early.
MapPane::~MapPane() {
    if (listened_) listened_->remove_listener(listener_.get());
    window_ = nullptr;
    delete view_.data();
}

QWebEngineView* MapPane::view() const {
    return view_.data();
}

// Must run before open_pane, which uses window_ unchecked; listened_ remembers the table so the
// destructor unregisters from the same one.
void MapPane::attach(MainWindow* window) {
    window_ = window;
    listener_ = std::make_unique<Listener>(*this);
    listened_ = &window_->app().table();
    listened_->add_listener(listener_.get());
    // The page file's name is made on the first use of command 1045.
    window_->app().host.map_page = true;
}

QString MapPane::js_string(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u < 0x20 || u == u'<' || u == u'>' || u == u'&' || u == 0x2028 || u == 0x2029 ||
                   u == 0x7F) {
            out += QStringLiteral("\\u%1").arg(static_cast<unsigned>(u), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// Makes the view only once; a view without a page is deleted and reported as failure, which
// open_pane turns into fail().
bool MapPane::make_view() {
    if (view_) return true;
    view_ = new QWebEngineView(this);
    QWebEnginePage* page = view_->page();
    if (!page) {
        delete view_.data();
        return false;
    }
    ++views_made_;
    // The page and its assets are local files; tiles and the geocoder are
    // remote.
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    // The browser draws into child widgets (made now or when the page first
    // shows); they get the keys.
    view_->installEventFilter(this);
    for (QWidget* child : view_->findChildren<QWidget*>()) child->installEventFilter(this);
    connect(page, &QWebEnginePage::linkHovered, this, &MapPane::show_status_help);
    // Loads of other URLs, such as the blank page close_pane sets, are ignored, as are loads after
    // the pane closed; only the requested page's failure calls fail().
    connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (!view_ || !is_open() || view_->url() != page_url_) return;
        if (!ok) {
            fail();
            return;
        }
        show_status_help(tr_id(str::kBrowserDone));
    });
    // A normal renderer exit is ignored; a crash or kill while the pane is open drops the view
    // through fail().
    connect(view_, &QWebEngineView::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status != QWebEnginePage::NormalTerminationStatus && is_open()) fail();
            });
    placeholder_->hide();
    view_->setGeometry(1, 1, std::max(0, width() - 1), std::max(0, height() - 1));
    view_->show();
    return true;
}

// On failure fail() has already shown the message and hidden the pane, so the caller only stops.
bool MapPane::open_pane() {
    if (!make_view()) {
        fail();
        return false;
    }
    window_->set_map_pane_visible(true);
    return true;
}

// Resets the per-page state; page_ready_ stays false until the new page answers with the program
// title, and the raised generation drops replies meant for the old page.
void MapPane::navigate(const QString& page_file) {
    if (!view_) return;
    ++generation_;
    page_ready_ = false;
    poll_in_flight_ = false;
    bulk_ = false;
    page_url_ = QUrl::fromLocalFile(page_file);
    if (!page_url_.isValid()) {
        fail();
        return;
    }
    view_->setUrl(page_url_);
}

// The focus moves to the table before the pane hides; unlike fail, the view is kept and only
// blanked, so reopening reuses it.
void MapPane::close_pane() {
    if (!window_) return;
    QWidget* focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus)) window_->table_view()->setFocus();
    ++generation_;
    page_ready_ = false;
    poll_in_flight_ = false;
    bulk_ = false;
    page_url_ = QUrl();
    if (view_) view_->setUrl(QUrl(tr_id(str::kAboutBlank)));
    window_->set_map_pane_visible(false);
    window_->app().status_reset = true;
}

// Destroys the view with deleteLater and shows the placeholder; the next open_pane makes a fresh
// view. window_ may be null here, except for show_message.
void MapPane::fail() {
    ++generation_;
    page_ready_ = false;
    poll_in_flight_ = false;
    bulk_ = false;
    page_url_ = QUrl();
    if (window_) window_->set_map_pane_visible(false);
    if (view_) {
        view_->hide();
        view_->deleteLater();
        view_ = nullptr;
    }
    placeholder_->show();
    show_message(window_, str::kMsgMapUnavailable, QString(), PromptIcon::Information);
    if (window_) window_->app().status_reset = true;
}

// Without a callback the script is sent without waiting for a reply; with one, the reply is
// dropped once the pane is gone or window_ was cleared.
void MapPane::run_script(const QString& script, std::function<void(const QVariant&)> done) {
    if (!view_) return;
    if (!done) {
        view_->page()->runJavaScript(script);
        return;
    }
    QPointer<MapPane> self(this);
    view_->page()->runJavaScript(script, [self, done = std::move(done)](const QVariant& v) {
        if (self && self->window_) done(v);
    });
}

// Options sent before the page is ready, or while the pane is closed, are dropped, not queued.
void MapPane::send_option(int put_command) {
    if (!is_open() || !page_ready_ || !view_) return;
    run_script(QStringLiteral("PutGoogleMaps(%1)").arg(put_command));
}

// Builds PutGoogleMaps(command,"text1","text2",...) from the row's page texts, each escaped by
// js_string; rows outside the table are ignored.
void MapPane::put_row(int command, int row) {
    if (!is_open() || !page_ready_ || !view_ || !window_) return;
    const table::PoiTable& t = window_->app().table();
    if (row < 0 || row >= t.size()) return;
    QString script = QStringLiteral("PutGoogleMaps(%1").arg(command);
    for (const std::u16string& text : map::page_row_texts(t, row)) {
        script += QLatin1Char(',');
        script += js_string(qs(text));
    }
    script += QLatin1Char(')');
    run_script(script);
}

void MapPane::show_row(int row) {
    put_row(0, row);
}

void MapPane::remove_marker(int row) {
    put_row(1, row);
}

// Polls first, then syncs the marker: the focused row if it is selected, else first_selected();
// with the focus on an unselected row 4, the first selected row is shown. map_sync_ is cleared
// even when no row is selected.
void MapPane::tick() {
    if (!window_ || !is_open()) return;
    if (window_->app().table().kind() == table::TableKind::Phonebook) {
        // A phonebook has no coordinates: nothing to show on a map.
        close_pane();
        return;
    }
    poll();
    if (map_sync_ && page_ready_ && !bulk_) {
        map_sync_ = false;
        const table::PoiTable& t = window_->app().table();
        const int focus = t.focused_row();
        const int row = focus >= 0 && t.row(focus).selected ? focus : t.first_selected();
        if (row >= 0) show_row(row);
    }
}

// At most one poll waits for a reply at a time. A stale reply returns before clearing
// poll_in_flight_, which navigate, close_pane and fail have already reset; an empty reply clears
// it and leaves the next poll to the next tick.
void MapPane::poll() {
    if (!view_ || !is_open() || poll_in_flight_ || bulk_) return;
    poll_in_flight_ = true;
    const int generation = generation_;
    run_script(kPollScript, [this, generation](const QVariant& v) {
        if (generation != generation_) return;
        poll_in_flight_ = false;
        const QString text = v.toString();
        if (text.isEmpty()) return;
        handle_message(text);
        // The page keeps a queue: the next message is fetched at once, after
        // this one was applied completely.
        if (is_open() && page_ready_ && !bulk_) QTimer::singleShot(0, this, &MapPane::poll);
    });
}

// Before the page is ready only two texts matter, the program title as its handshake and the
// terminate text, which closes the pane; anything else is dropped.
void MapPane::handle_message(const QString& text) {
    if (!page_ready_) {
        if (text == program_title()) {
            page_ready_ = true;
            map_sync_ = true;
            window_->app().status_reset = true;
            Q_EMIT pageReady();
        } else if (text == tr_id(str::kMapTerminate)) {
            close_pane();
        }
        return;
    }
    if (!text.startsWith(QStringLiteral("<\t"))) return;
    CellEditor* editor = window_->cell_editor();
    if (editor->active()) {
        // A message while a cell is edited cancels the edit and is dropped.
        editor->cancel();
        return;
    }
    if (const auto message = map::parse_page_message(u16(text))) apply_message(*message);
}

// Applies the message to the document, mirrors the selection into the table view and may open the
// cell editor. A bulk update sets bulk_, pausing polls and marker sync, and sends
// PutGoogleMaps(17), whose reply starts bulk_step.
void MapPane::apply_message(const map::PageMessage& message) {
    app::AppState& app = window_->app();
    const map::PageEffect effect = map::apply_page_message(app.doc(), message, bulk_);
    window_->table_view()->sync_selection_from_core();
    if (effect.changed) app.title_refresh = true;
    if (effect.row >= 0 && effect.edit_column >= 0) {
        window_->cell_editor()->open(effect.row, effect.edit_column);
    }
    if (effect.clear_map_sync) map_sync_ = false;
    window_->update_command_states();
    Q_EMIT messageApplied();
    if (effect.bulk_update) {
        bulk_ = true;
        const int generation = generation_;
        run_script(QStringLiteral("PutGoogleMaps(17)"), [this, generation](const QVariant& v) {
            if (generation == generation_) bulk_step(v.toInt());
        });
    }
}

// One round of the bulk update: the page queued the update message of
// marker `index`; it is applied, then the page looks for the next marker.
void MapPane::bulk_step(int index) {
    // Zero or a negative index ends the bulk update. Otherwise the queued message is applied and
    // the page is asked for the next marker with 17 plus the index: index 3 sends
    // PutGoogleMaps(20), and its reply is the next index. A raised generation breaks the chain.
    if (index <= 0) {
        bulk_ = false;
        return;
    }
    const int generation = generation_;
    run_script(kPollScript, [this, generation, index](const QVariant& v) {
        if (generation != generation_) return;
        const QString text = v.toString();
        if (!text.isEmpty()) handle_message(text);
        run_script(QStringLiteral("PutGoogleMaps(%1)").arg(17 + index),
                   [this, generation](const QVariant& next) {
                       if (generation == generation_) bulk_step(next.toInt());
                   });
    });
}

// Nothing is written while a cell is edited or the splitter handle is dragged; help_ decides
// whether the text resets the status bar, leaves it, or is shown.
void MapPane::show_status_help(const QString& status) {
    if (!window_) return;
    if (window_->cell_editor()->active()) return;
    if (const PaneSplitterHandle* h = window_->splitter()->pane_handle(); h && h->dragging())
        return;
    const map::StatusHelp help = help_.map(u16(status));
    switch (help.kind) {
        case map::StatusHelp::Kind::Ready:
            window_->app().status_reset = true;
            break;
        case map::StatusHelp::Kind::Keep:
            break;
        case map::StatusHelp::Kind::Show:
            window_->status()->set_text(qs(help.text));
            break;
    }
}

bool MapPane::event(QEvent* event) {
    // The browser hands the keys the page did not use to its parent, where
    // they would be tried as the window's shortcuts first: the page's keys
    // end here instead of reaching the table's keys.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        // Accepting a ShortcutOverride stops the shortcut lookup; accepting a KeyPress stops it
        // going further up to the parents.
        auto* key = static_cast<QKeyEvent*>(event);
        if (page_keeps_key(*key)) {
            key->accept();
            return true;
        }
    }
    return QFrame::event(event);
}

// Each added child widget gets this filter too, so its own later children are caught as well. Only
// ShortcutOverride is taken here; the KeyPress still reaches the child, so the page gets its
// typing.
bool MapPane::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        if (auto* child = static_cast<QChildEvent*>(event)->child();
            child && child->isWidgetType()) {
            child->installEventFilter(this);
        }
    } else if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (page_keeps_key(*key)) {
            key->accept();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace orv::gui
