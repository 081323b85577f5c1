// Whether the desktop has an application for a MIME type or a URL scheme,
// asked of xdg-mime ("xdg-mime query default TYPE") without a shell and
// without waiting: the window starts at once and learns the answer later.
#pragma once

#include <QString>
#include <functional>

class QObject;
class QProcess;

namespace orv::gui {

// Starts the question; `answer` is called once, on the UI thread, with true
// when an application is named (false when none is, or the program cannot
// run). The process is a child of `owner`, which must outlive the answer.
QProcess* query_default_handler(QObject* owner, const QString& type, std::function<void(bool)> answer);
// Ends a question unheard (before its owner goes).
void stop_handler_query(QProcess* process);
// Questions still waiting for their answer (for the tests).
bool handler_queries_running();
// The program asked in place of xdg-mime (tests put a script of their own).
void set_handler_query_program(const QString& program);

}  // namespace orv::gui
