// The desktop program started with a file named relative to the folder it
// was started from: the file is opened and listed in the recent files under
// its absolute path, so that Open Last later opens the same file from
// anywhere.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class CommandLineTest : public QObject {
    Q_OBJECT

  private slots:
    void relativePathIsListedAbsolute();
    void severalFilesOpenInWindowsOfTheirOwn();
};

namespace {
void write_kml(const QString& path, const char* name) {
    QFile kml(path);
    QVERIFY(kml.open(QIODevice::WriteOnly));
    kml.write(QByteArray("<kml><Document><Placemark><name>") + name +
              "</name><Point><coordinates>4.5,51.25</coordinates></Point></Placemark></Document></kml>");
}

QString read_text(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// Runs the program in `work`, offscreen, with its settings under
// work/config, and waits for it to end. The settings point the device at a
// closed port on the loopback address and turn the update check off: the
// program and the copies it starts talk to nobody else, and a probe that
// meets a closed port ends at once, so the window closes as soon as asked.
void run_orvane(QProcess& orvane, const QString& work, const QStringList& args) {
    QVERIFY(QDir(work).mkpath(QStringLiteral("config/orvane")));
    QFile ini(work + QStringLiteral("/config/orvane/orvane.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Device]\nAddress=127.0.0.1:1\n[Links]\nCheck Updates=0\n");
    ini.close();
    orvane.setWorkingDirectory(work);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), work + QStringLiteral("/config"));
    orvane.setProcessEnvironment(env);
    orvane.start(QStringLiteral(ORVANE_BINARY), args);
    QVERIFY(orvane.waitForFinished(60000));
    QCOMPARE(orvane.exitCode(), 0);
}
}  // namespace

// Files chosen together in a file manager arrive as arguments of their own
// (the desktop entry's %F): the first opens in this program, the second in
// a program of its own started with the same options (here: Exit once the
// file is open), and each lists its file in the recent files.
void CommandLineTest::severalFilesOpenInWindowsOfTheirOwn() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString work = QDir(dir.path()).canonicalPath();
    write_kml(work + QStringLiteral("/first.kml"), "A");
    write_kml(work + QStringLiteral("/second.kml"), "B");
    const QString ini = work + QStringLiteral("/config/orvane/orvane.ini");
    QProcess orvane;
    run_orvane(orvane, work,
               {QStringLiteral("--command"), QStringLiteral("1013"), QStringLiteral("first.kml"),
                work + QStringLiteral("/second.kml")});
    if (QTest::currentTestFailed()) return;
    // Taken as one name ("first.kml /.../second.kml") the arguments would
    // name no file, and neither would be opened. The second program lists
    // its file as it ends.
    QTRY_VERIFY_WITH_TIMEOUT(read_text(ini).contains(QStringLiteral("Recent List 1=") + work +
                                                     QStringLiteral("/second.kml\n")),
                             60000);
}

void CommandLineTest::relativePathIsListedAbsolute() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString work = QDir(dir.path()).canonicalPath();
    // A file that opens without a message (a message box would wait for an
    // answer).
    write_kml(work + QStringLiteral("/sample.kml"), "A");

    // Command 1013 (Exit) runs once the file is open; the settings are
    // written as the window closes.
    QProcess orvane;
    run_orvane(orvane, work,
               {QStringLiteral("--command"), QStringLiteral("1013"), QStringLiteral("sample.kml")});
    if (QTest::currentTestFailed()) return;

    QFile ini(work + QStringLiteral("/config/orvane/orvane.ini"));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    const QString want = QStringLiteral("Recent List 1=") + work + QStringLiteral("/sample.kml\n");
    QVERIFY2(text.contains(want), qPrintable(text));
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
