#include "gui/desktop_handler.h"

#include <QProcess>
#include <QVariant>

namespace orv::gui {
namespace {

int queries_running = 0;

QString& query_program() {
    static QString program = QStringLiteral("xdg-mime");
    return program;
}

}  // namespace

QProcess* query_default_handler(QObject* owner, const QString& type, std::function<void(bool)> answer) {
    auto* process = new QProcess(owner);
    ++queries_running;
    QObject::connect(process, &QObject::destroyed, [] { --queries_running; });
    // The answer counts once: a process that fails to start reports no end
    // of its own, one that ran reports its end.
    const auto done = [process, answer = std::move(answer)](bool found) {
        if (process->property("orvane_done").toBool()) return;
        process->setProperty("orvane_done", true);
        answer(found);
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, owner,
                     [process, done](int code, QProcess::ExitStatus status) {
                         done(status == QProcess::NormalExit && code == 0 &&
                              !process->readAllStandardOutput().trimmed().isEmpty());
                     });
    QObject::connect(process, &QProcess::errorOccurred, owner, [done](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) done(false);
    });
    process->start(query_program(), {QStringLiteral("query"), QStringLiteral("default"), type});
    return process;
}

void stop_handler_query(QProcess* process) {
    process->disconnect();  // its end is heard no more, nor is it counted twice
    --queries_running;
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(1000);
    }
    delete process;
}

bool handler_queries_running() {
    return queries_running > 0;
}

void set_handler_query_program(const QString& program) {
    query_program() = program;
}

}  // namespace orv::gui
