/*
 * Turns requests and answers into single text lines and back through one table of wire texts, and
 * carries them over local sockets in the channel's folder. Listener owns a QLocalServer at a
 * unique path in that folder; for each complete line it parses a Request, runs the handler and
 * writes the answer line back. The asking side lists the folder's sockets, probes each one and
 * drops dead files, then sends one request per connection under a single deadline. Row blocks
 * travel in shared memory keyed by the folder and the sender's title: OutgoingBlock writes one
 * under its lock, and read_block copies it out under the same lock.
 */
#include "exchange/exchange_link.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSharedMemory>
#include <QStandardPaths>
#include <atomic>
#include <cstring>

namespace orv::exchange {

namespace {

QString to_qstring(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A request line is short; a peer that sends more without a line end is
// not one of ours.
constexpr qint64 kLongestLine = 256;

// Each message's fixed text; `point` marks the messages whose text is followed by " X Y".
struct Wire {
    Message message;
    const char* text;
    bool point;
};
constexpr Wire kWire[] = {
    {Message::Ask, "APP 1 0", false},         {Message::Read, "APP 0 0", false},
    {Message::Where, "WHERE", true},          {Message::Hover, "APP+1 0 0", true},
    {Message::DropOwn, "APP+1 1 1", false},   {Message::DropSibling, "APP+1 1 0", false},
    {Message::Leave, "APP+1 2 0", false},
};

// Fails on an empty or non-numeric field, so "12a" or "" is rejected rather than read as 0.
bool read_int(const QByteArray& text, qint64& out) {
    bool ok = false;
    out = text.toLongLong(&ok);
    return ok;
}

}  // namespace

Channel Channel::standard() {
    const QByteArray env = qgetenv("ORVANE_EXCHANGE_DIR");
    // A set variable overrides the runtime folder, so tests can give each run a folder of its own.
    if (!env.isEmpty()) return Channel{QString::fromLocal8Bit(env)};
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty()) base = QDir::tempPath();
    return Channel{base + QStringLiteral("/orvane-exchange")};
}

// Folder "D" and title "T" give the key "D/T", so the same title in two channels never shares
// memory.
QString Channel::memory_key(std::string_view title) const {
    return dir + QLatin1Char('/') + to_qstring(title);
}

QByteArray format_request(const Request& r) {
    // Hover at (10, -5) gives "APP+1 0 0 10 -5"; a message missing from kWire gives an empty line.
    for (const Wire& w : kWire) {
        if (w.message != r.message) continue;
        QByteArray line(w.text);
        if (w.point) line += ' ' + QByteArray::number(r.pos.x()) + ' ' + QByteArray::number(r.pos.y());
        return line;
    }
    return {};
}

std::optional<Request> parse_request(QByteArray line) {
    line = line.trimmed();
    for (const Wire& w : kWire) {
        const QByteArray head(w.text);
        // A message without a point must match the whole trimmed line, so "APP 1 0 9" is not Ask.
        if (!w.point) {
            if (line == head) return Request{w.message, {}};
            continue;
        }
        // The trailing space keeps a head from matching a longer word that merely starts with it.
        if (!line.startsWith(head + ' ')) continue;
        const QList<QByteArray> xy = line.mid(head.size() + 1).split(' ');
        qint64 x = 0, y = 0;
        // Once a head matches, a bad point rejects the line outright: "WHERE 3" or "WHERE 3 x"
        // gives nullopt, and no later entry is tried.
        if (xy.size() != 2 || !read_int(xy[0], x) || !read_int(xy[1], y)) return std::nullopt;
        // Numbers are parsed in 64 bits and range-checked here, so "WHERE 3000000000 0" is refused
        // instead of wrapping when narrowed to int.
        if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return std::nullopt;
        return Request{w.message, QPoint(static_cast<int>(x), static_cast<int>(y))};
    }
    return std::nullopt;
}

QByteArray format_answer(const Answer& a) {
    QByteArray line = QByteArray::number(a.value);
    // A zero stamp is left off: {7, 0} gives "7" and {1, 42} gives "1 42"; parse_answer then reads
    // a missing stamp back as 0.
    if (a.stamp != 0) line += ' ' + QByteArray::number(a.stamp);
    return line;
}

std::optional<Answer> parse_answer(QByteArray line) {
    const QList<QByteArray> parts = line.trimmed().split(' ');
    qint64 value = 0, stamp = 0;
    // An empty line splits into one empty part, which read_int rejects; three parts are refused as
    // well.
    if (parts.isEmpty() || parts.size() > 2 || !read_int(parts[0], value)) return std::nullopt;
    if (parts.size() == 2 && !read_int(parts[1], stamp)) return std::nullopt;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return Answer{static_cast<int>(value), stamp};
}

// ---- the listening side ----

Listener::Listener(Channel channel, std::string_view class_name, Handler handler,
                   QObject* parent)
    : QObject(parent),
      channel_(std::move(channel)),
      class_name_(to_qstring(class_name)),
      handler_(std::move(handler)) {}

Listener::~Listener() {
    // close() removes the socket file, so the others stop finding this window.
    if (server_) server_->close();
}

bool Listener::listen() {
    // The counter gives each listener a distinct path even within one process: class C in process
    // 1234 gets "C-1234-0", then "C-1234-1".
    static std::atomic<int> counter{0};
    QDir().mkpath(channel_.dir);
    QFile::setPermissions(channel_.dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    path_ = channel_.dir + QStringLiteral("/%1-%2-%3")
                               .arg(class_name_)
                               .arg(QCoreApplication::applicationPid())
                               .arg(counter++);
    // Clears a leftover file at this path so that listen() can bind it.
    QLocalServer::removeServer(path_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) {
        path_.clear();
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        // Several clients may be waiting by the time this runs, so every pending connection is
        // taken.
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] { serve(s); });
        }
    });
    return true;
}

void Listener::serve(QLocalSocket* s) {
    while (s->canReadLine()) {
        const QByteArray line = s->readLine(kLongestLine);
        const std::optional<Request> r = parse_request(line);
        // One bad line ends the whole connection, including any lines still queued after it.
        if (!r) {
            s->abort();
            return;
        }
        // The handler may run a nested event loop (a message box); the
        // socket stays alive until the answer is written.
        QPointer<QLocalSocket> guard(s);
        const Answer a = handler_(*r);
        // The nested loop may have deleted the socket; writing to it then would touch freed
        // memory.
        if (!guard) return;
        s->write(format_answer(a) + '\n');
        s->flush();
    }
    // A partial line is kept until the next readyRead, but only up to kLongestLine bytes.
    if (s->bytesAvailable() > kLongestLine) s->abort();
}

// ---- the asking side ----

std::vector<QString> find_windows(const Channel& channel, std::string_view class_name,
                                  const QString& except) {
    std::vector<QString> found;
    const QString prefix = to_qstring(class_name) + QLatin1Char('-');
    const QFileInfoList entries =
        QDir(channel.dir).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot,
                                        QDir::Name);
    for (const QFileInfo& f : entries) {
        if (!f.fileName().startsWith(prefix, Qt::CaseInsensitive)) continue;
        if (f.filePath() == except) continue;
        QLocalSocket s;
        // The quick timeout bounds the scan; connect_live deletes files whose program has gone.
        if (!connect_live(s, f.filePath(), kQuickAnswerMs)) continue;
        s.disconnectFromServer();
        found.push_back(f.filePath());
    }
    return found;
}

bool connect_live(QLocalSocket& s, const QString& path, int timeout_ms) {
    s.connectToServer(path);
    if (s.waitForConnected(timeout_ms)) return true;
    // Only refusal or a missing server counts as dead; a timeout keeps the file, since a busy
    // window may still be alive.
    if (s.error() == QLocalSocket::ConnectionRefusedError ||
        s.error() == QLocalSocket::ServerNotFoundError)
        QFile::remove(path);
    return false;
}

std::optional<Answer> send_request(const QString& socket, const Request& r, int timeout_ms) {
    // One deadline covers connecting, writing and reading, so the whole call waits no longer than
    // timeout_ms.
    QDeadlineTimer deadline(timeout_ms);
    QLocalSocket s;
    s.connectToServer(socket);
    if (!s.waitForConnected(static_cast<int>(deadline.remainingTime()))) return std::nullopt;
    s.write(format_request(r) + '\n');
    if (!s.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return std::nullopt;
    while (!s.canReadLine()) {
        // Bytes with no line end beyond kLongestLine mean the peer is not speaking this protocol.
        if (deadline.hasExpired() || s.bytesAvailable() > kLongestLine) return std::nullopt;
        if (!s.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) return std::nullopt;
    }
    const std::optional<Answer> a = parse_answer(s.readLine(kLongestLine));
    s.disconnectFromServer();
    return a;
}

// ---- the memory ----

struct OutgoingBlock::Impl {
    QSharedMemory memory;
};

OutgoingBlock::OutgoingBlock() : impl_(new Impl) {}
OutgoingBlock::~OutgoingBlock() {
    delete impl_;  // detaching the last user removes the memory
}

bool OutgoingBlock::create(const Channel& channel, std::string_view title,
                           const std::string& bytes) {
    QSharedMemory& m = impl_->memory;
    m.setKey(channel.memory_key(title));
    // Never smaller than 2 bytes: an empty or one-byte block is padded with zeros up to 2.
    const auto size = static_cast<qsizetype>(std::max<std::size_t>(bytes.size(), 2));
    if (!m.create(size)) {
        if (m.error() != QSharedMemory::AlreadyExists) return false;
        // Left behind by a sender that ended in the middle of a transfer:
        // attaching and detaching as its last user removes it.
        if (m.attach()) m.detach();
        if (!m.create(size)) return false;
    }
    if (!m.lock()) return false;
    std::memcpy(m.data(), bytes.data(), bytes.size());
    if (bytes.size() < static_cast<std::size_t>(size))
        std::memset(static_cast<char*>(m.data()) + bytes.size(), 0, size - bytes.size());
    m.unlock();
    return true;
}

std::optional<std::string> read_block(const Channel& channel, std::string_view title) {
    QSharedMemory m(channel.memory_key(title));
    if (!m.attach(QSharedMemory::ReadOnly)) return std::nullopt;
    if (!m.lock()) return std::nullopt;
    // The copy spans the segment's whole size, so it includes the zero padding that create()
    // wrote.
    std::string bytes(static_cast<const char*>(m.constData()), static_cast<std::size_t>(m.size()));
    m.unlock();
    m.detach();
    return bytes;
}

}  // namespace orv::exchange
