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
};

void CommandLineTest::relativePathIsListedAbsolute() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString work = QDir(dir.path()).canonicalPath();
    // A file that opens without a message (a message box would wait for an
    // answer).
    QFile kml(work + QStringLiteral("/sample.kml"));
    QVERIFY(kml.open(QIODevice::WriteOnly));
    kml.write("<kml><Document><Placemark><name>A</name>"
              "<Point><coordinates>4.5,51.25</coordinates></Point></Placemark></Document></kml>");
    kml.close();
    QDir(work).mkdir(QStringLiteral("config"));

    QProcess orvane;
    orvane.setWorkingDirectory(work);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), work + QStringLiteral("/config"));
    orvane.setProcessEnvironment(env);
    // Command 1013 (Exit) runs once the file is open; the settings are
    // written as the window closes.
    orvane.start(QStringLiteral(ORVANE_BINARY),
                 {QStringLiteral("--command"), QStringLiteral("1013"), QStringLiteral("sample.kml")});
    QVERIFY(orvane.waitForFinished(60000));
    QCOMPARE(orvane.exitCode(), 0);

    QFile ini(work + QStringLiteral("/config/orvane/orvane.ini"));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    const QString want = QStringLiteral("Recent List 1=") + work + QStringLiteral("/sample.kml\n");
    QVERIFY2(text.contains(want), qPrintable(text));
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
