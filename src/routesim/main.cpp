// orvane-routesim: a stand-in for the sibling route editor, for the tests and
// as a worked example of the exchange (src/exchange/exchange_link.h,
// docs/exchange.md). It listens as a "RastovApp" window and reports on its
// standard output, one line each, what the editor sends it; lines on its
// standard input make it send POIs to the editor.
//
//   orvane-routesim [--dir DIR] [--answer N] [--window X,Y,W,H] [--drop-answer N]
//
//   --dir DIR         the exchange folder (default: the user's, as the editor)
//   --answer N        the answer to "can you take a route block now" (7: yes)
//   --window X,Y,W,H  the screen rectangle its "window" covers; drags hovering
//                     there are taken (default: none)
//   --drop-answer N   the answer to a drop after reading it (0: taken; any
//                     other number tells the editor it was not, so a move
//                     keeps its rows)
//
// Output (UTF-8, fields separated by tabs):
//   listening SOCKET
//   ask ANSWER
//   route N            then N lines "record NAME LON LAT"
//   drop N             then N lines "record NAME LON LAT PHONE MEMO"
//   hover X Y ANSWER
//   leave
//   error MESSAGE      (memory that could not be read)
//   sent ANSWER        after a route or drag command: the editor's answer,
//   refused ANSWER     or what it answered instead of 7 ("none": no answer)
//
// Input, one command per line:
//   route FILE         sends the POIs of FILE (lines "NAME<tab>LON<tab>LAT",
//                      UTF-8) as a route block to the first editor window
//   drag FILE X Y      drops them as a sibling drag block on the editor window
//                      at screen point X,Y
//   rawroute FILE      sends FILE's bytes, as they are, as a route block
//   bareread           tells the editor to read a route block without
//                      making one (as a sender that ended too early)
//   quit
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRect>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "device/transfer_block.h"
#include "exchange/exchange_link.h"

using namespace orv;
using exchange::Answer;
using exchange::Message;
using exchange::Request;

namespace {

void say(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

QString q(const std::u16string& s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

std::u16string u(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                          static_cast<std::size_t>(s.size()));
}

void print_records(const char* what, const std::vector<device::TransferRecord>& records,
                   bool five) {
    say(QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(records.size()));
    for (const device::TransferRecord& r : records) {
        QStringList f{QStringLiteral("record"), q(r.name), q(r.lon), q(r.lat)};
        if (five) f << q(r.phone) << q(r.memo);
        say(f.join(QLatin1Char('\t')));
    }
}

std::optional<std::string> file_bytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll().toStdString();
}

std::vector<device::TransferRecord> file_records(const std::string& bytes) {
    std::vector<device::TransferRecord> records;
    for (const QString& line :
         QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).split('\n')) {
        const QStringList f = line.trimmed().split(QLatin1Char('\t'));
        if (f.size() < 3) continue;
        records.push_back(device::TransferRecord{u(f[0]), u(f[1]), u(f[2]), {}, {}});
    }
    return records;
}

class RouteEditor {
  public:
    RouteEditor(exchange::Channel channel, int ask_answer, QRect window, int drop_answer)
        : channel_(std::move(channel)),
          ask_answer_(ask_answer),
          window_(window),
          drop_answer_(drop_answer) {}

    Answer handle(const Request& r) {
        switch (r.message) {
            case Message::Ask:
                say(QStringLiteral("ask %1").arg(ask_answer_));
                return Answer{ask_answer_, 0};
            case Message::Read:
                return take(device::BlockKind::Route, "route");
            case Message::Where:
                if (!window_.contains(r.pos)) return Answer{0, 0};
                return Answer{1, started_};
            case Message::Hover: {
                const int a = window_.contains(r.pos) ? device::kAnswerReady : 0;
                say(QStringLiteral("hover %1 %2 %3").arg(r.pos.x()).arg(r.pos.y()).arg(a));
                return Answer{a, 0};
            }
            case Message::DropOwn: {
                const Answer a = take(device::BlockKind::Drag, "drop");
                return a.value == 0 ? Answer{drop_answer_, 0} : a;
            }
            case Message::DropSibling:  // only the editor takes sibling drag blocks
                return Answer{0, 0};
            case Message::Leave:
                say(QStringLiteral("leave"));
                return Answer{0, 0};
        }
        return Answer{0, 0};
    }

    void command(const QString& line) {
        const QStringList w = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.isEmpty()) return;
        if (w[0] == QLatin1String("quit")) {
            QCoreApplication::quit();
            return;
        }
        if (w[0] == QLatin1String("bareread")) {
            const auto editors = exchange::find_windows(channel_, device::kOwnClass);
            if (editors.empty()) {
                report(std::nullopt, false);
                return;
            }
            report(exchange::send_request(editors.front(), Request{Message::Read, {}},
                                          exchange::kReadAnswerMs),
                   true);
            return;
        }
        if (w.size() < 2) return;
        const auto bytes = file_bytes(w[1]);
        if (!bytes) {
            say(QStringLiteral("error file"));
            return;
        }
        if (w[0] == QLatin1String("route")) {
            send_route(device::encode_block(device::BlockKind::Route, file_records(*bytes)));
        } else if (w[0] == QLatin1String("rawroute")) {
            send_route(*bytes);
        } else if (w[0] == QLatin1String("drag") && w.size() == 4) {
            drop(device::encode_block(device::BlockKind::SiblingDrag, file_records(*bytes)),
                 QPoint(w[2].toInt(), w[3].toInt()));
        }
    }

  private:
    // A block from the editor, in the memory named after its title.
    Answer take(device::BlockKind kind, const char* what) {
        const auto bytes = exchange::read_block(channel_, device::kOwnTitle);
        if (!bytes) {
            say(QStringLiteral("error memory"));
            return Answer{0, 0};
        }
        print_records(what, device::decode_block(kind, *bytes), kind == device::BlockKind::Drag);
        return Answer{0, 0};
    }

    static void report(const std::optional<Answer>& a, bool sent) {
        const QString value = a ? QString::number(a->value) : QStringLiteral("none");
        say((sent ? QStringLiteral("sent ") : QStringLiteral("refused ")) + value);
    }

    // Route block: fill the memory named after this program's title, ask the
    // editor whether it can take it now, and tell it to read it.
    void send_route(const std::string& block) {
        exchange::OutgoingBlock memory;
        if (!memory.create(channel_, device::kSiblingTitle, block)) {
            say(QStringLiteral("error memory"));
            return;
        }
        const auto editors = exchange::find_windows(channel_, device::kOwnClass);
        if (editors.empty()) {
            report(std::nullopt, false);
            return;
        }
        const auto ready =
            exchange::send_request(editors.front(), Request{Message::Ask, {}}, exchange::kQuickAnswerMs);
        if (!ready || ready->value != device::kAnswerReady) {
            report(ready, false);
            return;
        }
        report(exchange::send_request(editors.front(), Request{Message::Read, {}},
                                      exchange::kReadAnswerMs),
               true);
    }

    // Drag: the editor window on top at the point (the latest active of
    // those that say the point is theirs) is asked whether it takes the
    // drop there, and then told to read the block.
    void drop(const std::string& block, QPoint at) {
        QString target;
        qint64 latest = -1;
        for (const QString& s : exchange::find_windows(channel_, device::kOwnClass)) {
            const auto a = exchange::send_request(s, Request{Message::Where, at},
                                                  exchange::kQuickAnswerMs);
            if (a && a->value == 1 && a->stamp > latest) {
                latest = a->stamp;
                target = s;
            }
        }
        if (target.isEmpty()) {
            report(std::nullopt, false);
            return;
        }
        const auto hover =
            exchange::send_request(target, Request{Message::Hover, at}, exchange::kQuickAnswerMs);
        if (!hover || hover->value != device::kAnswerReady) {
            exchange::send_request(target, Request{Message::Leave, {}}, exchange::kQuickAnswerMs);
            report(hover, false);
            return;
        }
        exchange::OutgoingBlock memory;
        if (!memory.create(channel_, device::kSiblingTitle, block)) {
            exchange::send_request(target, Request{Message::Leave, {}}, exchange::kQuickAnswerMs);
            say(QStringLiteral("error memory"));
            return;
        }
        report(exchange::send_request(target, Request{Message::DropSibling, {}},
                                      exchange::kReadAnswerMs),
               true);
    }

    exchange::Channel channel_;
    int ask_answer_;
    QRect window_;
    int drop_answer_;
    qint64 started_ = QDateTime::currentMSecsSinceEpoch();
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    exchange::Channel channel = exchange::Channel::standard();
    int answer = device::kAnswerReady;
    int drop_answer = 0;
    QRect window;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const bool has_value = i + 1 < args.size();
        if (args[i] == QLatin1String("--dir") && has_value) {
            channel.dir = args[++i];
        } else if (args[i] == QLatin1String("--answer") && has_value) {
            answer = args[++i].toInt();
        } else if (args[i] == QLatin1String("--drop-answer") && has_value) {
            drop_answer = args[++i].toInt();
        } else if (args[i] == QLatin1String("--window") && has_value) {
            const QStringList r = args[++i].split(QLatin1Char(','));
            if (r.size() == 4) window = QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt());
        } else {
            std::fprintf(stderr,
                         "usage: orvane-routesim [--dir DIR] [--answer N] [--window X,Y,W,H] "
                         "[--drop-answer N]\n");
            return 2;
        }
    }

    RouteEditor editor(channel, answer, window, drop_answer);
    exchange::Listener listener(channel, device::kSiblingClass,
                                [&editor](const Request& r) { return editor.handle(r); });
    if (!listener.listen()) {
        std::fprintf(stderr, "orvane-routesim: cannot listen in %s\n", qPrintable(channel.dir));
        return 1;
    }
    say(QStringLiteral("listening ") + listener.path());

    // Standard input is read on a thread of its own; each line is carried out
    // on the main thread, between requests.
    std::thread input([&editor] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString text = QString::fromStdString(line);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&editor, text] { editor.command(text); },
                Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
    });
    input.detach();
    return app.exec();
}
