// How the program's windows and the sibling route editor talk to each other
// on one desktop: each running window listens on a local socket of its own in
// the user's exchange folder, named "<Class>-<pid>-<n>" after its kind
// ("OrvaneApp" for this program's windows, "RastovApp" for the route
// editor's), and POIs travel in shared memory named after the sender's title
// within that folder. docs/exchange.md describes the conversation; the fake
// route editor (src/routesim) is a complete peer in a few hundred lines.
//
// A request is one line of ASCII, its answer one line with a number:
//
//   APP 1 0            can you take a route block now?   1 busy, 2 not an
//                                                          ordinary list, 7 ready
//   APP 0 0            read the route block in the sibling's memory       0
//                      (1 or 2 as above when it was not read, 14478 when
//                      the memory could not be read)
//   WHERE X Y          is the screen point X,Y over your window?
//                      "0", or "1 STAMP" (when the window was last active,
//                      in ms since the epoch; the latest such window is the
//                      one on top)
//   APP+1 0 0 X Y      a drag hovers at screen point X,Y    7 takes it, 0 not
//   APP+1 1 1          drop: read a drag block from this program's memory
//   APP+1 1 0          drop: read a sibling drag block from the sibling's memory
//                      (both answer 0 when the rows were taken, 1 or 2 as
//                      above when not, 14478 when the memory could not be
//                      read)
//   APP+1 2 0          the drag left your window                          0
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace orv::exchange {

// The folder of the sockets, which also scopes the shared memory's names, so
// that programs of one user on one desktop meet and nobody else's do.
struct Channel {
    QString dir;
    // $ORVANE_EXCHANGE_DIR when set, else "orvane-exchange" in the user's
    // runtime folder (the temp folder without one).
    static Channel standard();
    // The shared memory's key for a sender's title.
    QString memory_key(std::string_view title) const;
};

enum class Message { Ask, Read, Where, Hover, DropOwn, DropSibling, Leave };

struct Request {
    Message message = Message::Ask;
    QPoint pos;  // Where and Hover: the screen point
    bool operator==(const Request&) const = default;
};

// The request's line, without its line end, and back; nullopt for a line
// that is not a request.
QByteArray format_request(const Request& r);
std::optional<Request> parse_request(QByteArray line);

// An answer: its number, and for Where the window's activation stamp.
struct Answer {
    int value = 0;
    qint64 stamp = 0;
};
QByteArray format_answer(const Answer& a);
std::optional<Answer> parse_answer(QByteArray line);

// Waits this long for an answer to Ask, Where and Hover, and this long for a
// read or a drop, which copy the whole block before answering.
inline constexpr int kQuickAnswerMs = 500;
inline constexpr int kReadAnswerMs = 30000;

// A window's socket. Requests are answered on the thread of this object, by
// `handler`, one at a time.
class Listener : public QObject {
    Q_OBJECT
  public:
    using Handler = std::function<Answer(const Request&)>;
    Listener(Channel channel, std::string_view class_name, Handler handler,
             QObject* parent = nullptr);
    ~Listener() override;
    // Starts listening; false when the socket cannot be made.
    bool listen();
    QString path() const { return path_; }

  private:
    void serve(QLocalSocket* s);

    Channel channel_;
    QString class_name_;
    Handler handler_;
    QLocalServer* server_ = nullptr;
    QString path_;
};

// The sockets of the listening windows of one kind (class names compared
// ignoring case), leaving out `except`. Sockets left behind by programs that
// ended without removing them are removed.
std::vector<QString> find_windows(const Channel& channel, std::string_view class_name,
                                  const QString& except = {});

// Connects `s` to a listening socket. A socket file whose program ended
// without removing it is removed; false then, and when nobody answers.
bool connect_live(QLocalSocket& s, const QString& path, int timeout_ms);

// Sends one request and waits for its answer; nullopt when the window is
// not there or did not answer in time.
std::optional<Answer> send_request(const QString& socket, const Request& r, int timeout_ms);

// The sender's memory for one transfer: made and filled by create(), kept
// until this object goes (after the receiver has answered).
class OutgoingBlock {
  public:
    OutgoingBlock();
    ~OutgoingBlock();
    OutgoingBlock(const OutgoingBlock&) = delete;
    OutgoingBlock& operator=(const OutgoingBlock&) = delete;
    // False when the memory cannot be made or written (message 14477).
    bool create(const Channel& channel, std::string_view title, const std::string& bytes);

  private:
    struct Impl;
    Impl* impl_;
};

// A copy of the bytes in the memory named after `title`; nullopt when it
// cannot be opened (message 14478).
std::optional<std::string> read_block(const Channel& channel, std::string_view title);

}  // namespace orv::exchange
