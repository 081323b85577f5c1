// What the window tests share: the program's sample files, scripted answers
// to message boxes and file dialogs, and one program window over its own
// document.
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <deque>
#include <functional>
#include <memory>
#include "app/app_state.h"
#include "app/command_table.h"
#include "app/commands.h"
#include "base/ini_store.h"
#include "base/string_ids.h"
#include "base/strings.h"
#include "formats/codec.h"
#include "formats/format_registry.h"
#include "gui/cell_editor.h"
#include "gui/icons.h"
#include "gui/main_window.h"
#include "gui/poi_view.h"
#include "gui/prompts.h"
#include "gui/status_bar.h"
#include "gui/tool_bar.h"
#include "table/clipboard.h"

using namespace orv;
using gui::PromptAnswer;
namespace cmd = app::cmd;

namespace {

const QString kSample = QStringLiteral(ORVANE_SOURCE_DIR "/resources/samples/sample.ov2");
const QString kPhonebook = QStringLiteral(ORVANE_TEST_DATA "/delimited/phonebook.txt");

// Answers message boxes from a script and records what was asked.
struct ScriptedPrompts {
    std::vector<gui::Prompt> seen;
    std::deque<PromptAnswer> answers;
    ScriptedPrompts() {
        gui::set_prompt_hook([this](const gui::Prompt& p) {
            seen.push_back(p);
            if (!answers.empty()) {
                const PromptAnswer a = answers.front();
                answers.pop_front();
                return a;
            }
            return p.buttons == gui::PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
        });
    }
    ~ScriptedPrompts() { gui::set_prompt_hook(nullptr); }
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const auto& p : seen) out.push_back(p.string_id);
        return out;
    }
};

// Answers file dialogs from a script.
struct ScriptedFiles {
    std::vector<gui::FileDialogRequest> seen;
    std::deque<gui::FileDialogResult> answers;
    ScriptedFiles() {
        gui::set_file_dialog_hook(
            [this](const gui::FileDialogRequest& r) -> std::optional<gui::FileDialogResult> {
                seen.push_back(r);
                if (answers.empty()) return std::nullopt;
                const gui::FileDialogResult a = answers.front();
                answers.pop_front();
                return a;
            });
    }
    ~ScriptedFiles() { gui::set_file_dialog_hook(nullptr); }
};

// One program window over its own document.
struct Window {
    app::AppState app;
    gui::MainWindow win;
    explicit Window(gui::MainWindow::Options options = {})
        : app(app::Settings()), win(app, std::move(options)) {
        win.resize(1000, 700);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        win.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&win));
    }
    gui::PoiView* view() { return win.table_view(); }
    QAbstractItemModel* model() { return view()->model(); }
    QString cell(int row, int column) { return model()->index(row, column).data().toString(); }
    QPoint cell_center(int row, int column) {
        return view()->visualRect(model()->index(row, column)).center();
    }
    QString title() {
        win.refresh_now();
        return win.windowTitle();
    }
    bool enabled(int id) {
        win.update_command_states();
        return win.action(id)->isEnabled();
    }
    void open(const QString& path) { QVERIFY(win.open_path(path)); }
};

// Runs `act` on the first visible modal dialog of type T once it is open.
template <class T>
std::shared_ptr<bool> when_open(QObject* context, std::function<void(T*)> act) {
    auto seen = std::make_shared<bool>(false);
    auto* timer = new QTimer(context);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, context, [timer, seen, act] {
        auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        *seen = true;
        act(dlg);
    });
    timer->start();
    return seen;
}

// Saves a picture of a widget as NAME.png in the folder ORVANE_SCREENSHOTS
// names (nothing without it): how dialogs are looked at in both languages.
void shoot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("ORVANE_SCREENSHOTS");
    if (!dir.isEmpty()) w.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QStringList column_texts(Window& w, int column) {
    QStringList out;
    for (int r = 0; r < w.model()->rowCount(); ++r) out << w.cell(r, column);
    return out;
}

void send_move(QWidget* target, const QPoint& pos, Qt::KeyboardModifiers keys) {
    QMouseEvent ev(QEvent::MouseMove, pos, target->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton,
                   keys);
    QApplication::sendEvent(target, &ev);
}

// A double-click as the window system delivers it: press, release, press
// (with the double-click) and release, through the window, so that a popup
// opened by the double-click gets the last release.
void double_click(QWidget* target, const QPoint& pos) {
    QWidget* top = target->window();
    QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                       target->mapTo(top, pos));
}

// Presses on one cell, drags to a point in steps and lets go there.
void drag_rows(Window& w, int from_row, const QPoint& to, Qt::KeyboardModifiers keys) {
    QWidget* vp = w.view()->viewport();
    const QPoint start = w.cell_center(from_row, table::kColName);
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, start);
    for (int k = 1; k <= 4; ++k) send_move(vp, start + (to - start) * k / 4, keys);
    QTest::mouseRelease(vp, Qt::LeftButton, keys, to);
}

}  // namespace
