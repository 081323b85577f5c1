// A second running editor for the exchange tests: the program's own window,
// in a process of its own, taking part in the exchange, driven by lines on
// its standard input and answering on its standard output.
//
//   exchange_peer DIR X,Y,W,H [FILE]
//
// Each command's output ends with the line "done".
//
//   rows              prints "row NAME LAT LON PHONE MEMO" (tabs) per row
//   selected          prints "selected R..."
//   select R...       selects these rows
//   drag R X Y [shift] drags the selected rows from row R to screen point X,Y
//   undo              runs Undo
//   messages          prints "messages ID..." of the messages shown so far
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "app/app_state.h"
#include "app/commands.h"
#include "gui/main_window.h"
#include "gui/poi_view.h"
#include "gui/prompts.h"

using namespace orv;

namespace {

void say(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void send_move(QWidget* target, const QPoint& pos, Qt::KeyboardModifiers keys) {
    QMouseEvent ev(QEvent::MouseMove, pos, target->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton,
                   keys);
    QApplication::sendEvent(target, &ev);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 3) return 2;
    const QStringList g = args[2].split(QLatin1Char(','));
    if (g.size() != 4) return 2;

    std::vector<int> messages;
    gui::set_prompt_hook([&messages](const gui::Prompt& p) {
        messages.push_back(p.string_id);
        return p.buttons == gui::PromptButtons::Ok ? gui::PromptAnswer::Ok
                                                   : gui::PromptAnswer::Cancel;
    });

    app::AppState state{app::Settings()};
    gui::MainWindow::Options options;
    options.exchange = true;
    options.exchange_dir = args[1];
    gui::MainWindow w(state, options);
    w.setGeometry(g[0].toInt(), g[1].toInt(), g[2].toInt(), g[3].toInt());
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) return 1;
    if (args.size() > 3 && !w.open_path(args[3])) return 1;
    say(QStringLiteral("ready"));

    gui::PoiView* view = w.table_view();
    const auto command = [&](const QString& line) {
        const QStringList a = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (a.isEmpty()) return;
        if (a[0] == QLatin1String("rows")) {
            QAbstractItemModel* m = view->model();
            for (int r = 0; r < m->rowCount(); ++r) {
                QStringList f{QStringLiteral("row")};
                for (int c = 0; c < 5; ++c) f << m->index(r, c).data().toString();
                say(f.join(QLatin1Char('\t')));
            }
        } else if (a[0] == QLatin1String("selected")) {
            QStringList f{QStringLiteral("selected")};
            for (int r : state.table().selected_rows()) f << QString::number(r);
            say(f.join(QLatin1Char(' ')));
        } else if (a[0] == QLatin1String("select")) {
            state.table().select_all(false);
            for (int i = 1; i < a.size(); ++i) state.table().select(a[i].toInt(), true);
            view->sync_selection_from_core();
        } else if (a[0] == QLatin1String("drag") && a.size() >= 4) {
            QWidget* vp = view->viewport();
            const QPoint start = view->visualRect(view->model()->index(a[1].toInt(), 0)).center();
            const QPoint to = vp->mapFromGlobal(QPoint(a[2].toInt(), a[3].toInt()));
            const Qt::KeyboardModifiers keys =
                a.size() > 4 && a[4] == QLatin1String("shift") ? Qt::ShiftModifier
                                                               : Qt::NoModifier;
            QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, start);
            for (int k = 1; k <= 4; ++k) send_move(vp, start + (to - start) * k / 4, keys);
            QMouseEvent up(QEvent::MouseButtonRelease, to, vp->mapToGlobal(to), Qt::LeftButton,
                           Qt::NoButton, keys);
            QApplication::sendEvent(vp, &up);
        } else if (a[0] == QLatin1String("undo")) {
            w.run_command(app::cmd::kUndo);
        } else if (a[0] == QLatin1String("messages")) {
            QStringList f{QStringLiteral("messages")};
            for (int id : messages) f << QString::number(id);
            say(f.join(QLatin1Char(' ')));
        }
        say(QStringLiteral("done"));
    };

    std::thread input([&command] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString text = QString::fromStdString(line);
            QMetaObject::invokeMethod(
                qApp, [&command, text] { command(text); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection);
    });
    input.detach();
    const int rc = qapp.exec();
    gui::set_prompt_hook(nullptr);
    std::fflush(stdout);
    std::_Exit(rc);  // the input thread may still wait on its read
}
