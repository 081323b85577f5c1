// Converting a folder from the editor: the command is reached from the menu,
// the toolbar and Alt+B; its dialog takes the folder (from its folder tree or
// typed) and the direction; the outputs are written, existing ones are asked
// about, the summary names the files left out and the POIs without a name or
// with characters replaced, and the open document stays as it was.
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include "gui/folder_convert_dialog.h"
#include "window_fixture.h"

namespace {

void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

const QByteArray kKml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>\n"
    "<Placemark><name>Harbour</name><Point><coordinates>4.5,52.25,0</coordinates></Point>"
    "</Placemark>\n"
    "<Placemark><name>Tower</name><Point><coordinates>4.75,52.5,0</coordinates></Point>"
    "</Placemark>\n"
    "</Document></kml>\n";
const QByteArray kGpx =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
    "<wpt lat=\"48.5\" lon=\"2.25\"><name>Bridge</name></wpt>\n"
    "</gpx>\n";

// Answers the folder dialog once it is open: `fill` sets its controls, then
// it is accepted. Returns the flag that tells it was seen.
std::shared_ptr<bool> answer_folder_dialog(QObject* context,
                                           std::function<void(gui::FolderConvertDialog*)> fill) {
    auto seen = std::make_shared<bool>(false);
    auto* timer = new QTimer(context);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, context, [timer, seen, fill] {
        auto* dlg = qobject_cast<gui::FolderConvertDialog*>(QApplication::activeModalWidget());
        if (!dlg || dlg->objectName() != QStringLiteral("folderConvertDialog")) return;
        timer->stop();
        timer->deleteLater();
        *seen = true;
        fill(dlg);
        dlg->accept();
    });
    timer->start();
    return seen;
}

// The output files present in the folder, sorted.
QStringList files_in(const QString& dir, const QString& pattern) {
    return QDir(dir).entryList({pattern}, QDir::Files, QDir::Name);
}

}  // namespace

class FolderConvertTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // To OV2 from the menu, again from the toolbar with every existing output
    // kept, then from OV2 to GPX with Alt+B overwriting them all.
    void convertsAFolderAndLeavesTheDocument() {
        QTemporaryDir dir;
        const QString d = dir.path();
        write_file(dir.filePath("a.kml"), kKml);
        write_file(dir.filePath("b.gpx"), kGpx);
        // Two inputs for one output: the second one met is not converted.
        write_file(dir.filePath("c.kml"), kKml);
        write_file(dir.filePath("c.gpx"), kGpx);
        QVERIFY(QFile::link(dir.filePath("missing.kml"), dir.filePath("x.kml")));

        Window w;
        w.open(kSample);
        QTest::keyClick(w.view(), Qt::Key_Delete);
        const int rows = w.model()->rowCount();
        const QString first = w.cell(0, table::kColName);
        QVERIFY(w.app.dirty());
        QVERIFY(w.enabled(cmd::kUndo));
        QVERIFY(w.enabled(cmd::kConvertFormat));

        auto document_unchanged = [&] {
            QCOMPARE(w.model()->rowCount(), rows);
            QCOMPARE(w.cell(0, table::kColName), first);
            QVERIFY(w.app.dirty());
            QVERIFY(w.enabled(cmd::kUndo));
        };

        {  // From the menu: to OV2.
            ScriptedPrompts prompts;
            auto seen = answer_folder_dialog(this, [&](gui::FolderConvertDialog* dlg) {
                dlg->set_folder(d);
                dlg->set_to_ov2(true);
            });
            w.win.action(cmd::kConvertFormat)->trigger();
            QVERIFY(*seen);
            QCOMPARE(prompts.ids(), std::vector<int>{str::kMsgFilesConverted});
            const QString text = prompts.seen[0].text;
            QVERIFY2(text.startsWith(QStringLiteral("Finished converting 3 files")),
                     qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("x.kml: ")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("was already converted")), qPrintable(text));
            QCOMPARE(files_in(d, QStringLiteral("*.ov2")),
                     (QStringList{"a.ov2", "b.ov2", "c.ov2"}));
            document_unchanged();
        }
        const QByteArray a_ov2 = [&] {
            QFile f(dir.filePath("a.ov2"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(!a_ov2.isEmpty());

        {  // From the toolbar: the folder is remembered; "no to all" keeps every output.
            ScriptedPrompts prompts;
            prompts.answers = {PromptAnswer::NoAll};
            QString remembered;
            auto seen = answer_folder_dialog(
                this, [&](gui::FolderConvertDialog* dlg) { remembered = dlg->folder(); });
            QToolButton* button = w.win.tool_bar()->button_for(w.win.action(cmd::kConvertFormat));
            QVERIFY(button);
            QVERIFY(button->isEnabled());
            button->click();
            QVERIFY(*seen);
            QCOMPARE(QDir(remembered).canonicalPath(), QDir(d).canonicalPath());
            QCOMPARE(prompts.ids(),
                     (std::vector<int>{str::kMsgOverwriteFiles, str::kMsgFilesConverted}));
            QCOMPARE(prompts.seen[0].buttons, gui::PromptButtons::Overwrite);
            QVERIFY(prompts.seen[1].text.startsWith(QStringLiteral("Finished converting 0 files")));
            document_unchanged();
        }

        {  // Alt+B: from OV2 to GPX, "yes to all" overwrites b.gpx and c.gpx.
            ScriptedPrompts prompts;
            prompts.answers = {PromptAnswer::YesAll};
            auto seen = answer_folder_dialog(this, [&](gui::FolderConvertDialog* dlg) {
                dlg->set_to_ov2(false);
                dlg->set_target(1);
            });
            // The offscreen platform gives no window the focus back when a
            // dialog closes; a desktop's window manager does.
            w.win.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w.win));
            QTest::keyClick(w.view(), Qt::Key_B, Qt::AltModifier);
            QVERIFY(*seen);
            QCOMPARE(prompts.ids(),
                     (std::vector<int>{str::kMsgOverwriteFiles, str::kMsgFilesConverted}));
            QVERIFY2(prompts.seen[1].text.startsWith(QStringLiteral("Finished converting 3 files")),
                     qPrintable(prompts.seen[1].text));
            QCOMPARE(files_in(d, QStringLiteral("*.gpx")),
                     (QStringList{"a.gpx", "b.gpx", "c.gpx"}));
            QFile a(dir.filePath("a.gpx"));
            QVERIFY(a.open(QIODevice::ReadOnly));
            const QByteArray gpx = a.readAll();
            QVERIFY(gpx.contains("Harbour") && gpx.contains("Tower"));
            document_unchanged();
        }
    }

    // Esc pressed while a file is being converted stops the run after it;
    // the summary gives the count so far.
    void escStopsTheRun() {
        QTemporaryDir dir;
        for (const char* name : {"a", "b", "c"}) {
            write_file(dir.filePath(QString::fromLatin1(name) + ".kml"), kKml);
            write_file(dir.filePath(QString::fromLatin1(name) + ".ov2"), "old");
        }
        Window w;
        std::vector<int> ids;
        QString summary, status_at_question;
        gui::set_prompt_hook([&](const gui::Prompt& p) {
            ids.push_back(p.string_id);
            if (p.buttons != gui::PromptButtons::Overwrite) {
                summary = p.text;
                return PromptAnswer::Ok;
            }
            status_at_question = w.win.status()->text();
            QCoreApplication::postEvent(
                w.view(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            // Past the pump's shortest interval, so that its next call
            // takes the key in.
            QTest::qSleep(40);
            return PromptAnswer::Yes;
        });
        auto seen = answer_folder_dialog(this, [&](gui::FolderConvertDialog* dlg) {
            dlg->set_folder(dir.path());
            dlg->set_to_ov2(true);
        });
        w.win.run_command(cmd::kConvertFormat);
        gui::set_prompt_hook(nullptr);
        QVERIFY(*seen);
        QCOMPARE(ids, (std::vector<int>{str::kMsgOverwriteFiles, str::kMsgFilesConverted}));
        QVERIFY2(summary.startsWith(QStringLiteral("Finished converting 1 files")),
                 qPrintable(summary));
        QVERIFY2(status_at_question.startsWith(QStringLiteral("Converting files")),
                 qPrintable(status_at_question));
        int replaced = 0;
        for (const char* name : {"a", "b", "c"})
            replaced += QFileInfo(dir.filePath(QString::fromLatin1(name) + ".ov2")).size() > 3;
        QCOMPARE(replaced, 1);
    }

    // The folder tree and the field follow each other: a folder typed is
    // chosen in the tree, a folder chosen in the tree is written into the
    // field; OK needs an existing folder.
    void folderTreeAndFieldFollowEachOther() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("inner/deeper")));
        const QString top = QDir(dir.path()).canonicalPath();
        const QString inner = top + QStringLiteral("/inner");
        gui::FolderConvertDialog dlg(nullptr);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTreeView* tree = dlg.tree();
        QVERIFY(tree);
        auto* folders = qobject_cast<QFileSystemModel*>(tree->model());
        QVERIFY(folders);
        auto* field = dlg.findChild<QLineEdit*>(QStringLiteral("folder"));
        QVERIFY(field);
        QPushButton* ok = nullptr;
        for (QPushButton* b : dlg.findChildren<QPushButton*>())
            if (b->isDefault()) ok = b;
        QVERIFY(ok);

        QTest::keyClicks(field, inner);
        QCOMPARE(dlg.tree_folder(), inner);
        QVERIFY(ok->isEnabled());
        // Folders only: a file beside them is not in the tree.
        write_file(inner + QStringLiteral("/a.kml"), kKml);
        folders->fetchMore(folders->index(inner));
        QTRY_VERIFY(folders->rowCount(folders->index(inner)) >= 1);
        for (int r = 0; r < folders->rowCount(folders->index(inner)); ++r)
            QVERIFY(folders->isDir(folders->index(r, 0, folders->index(inner))));

        const QModelIndex deeper = folders->index(inner + QStringLiteral("/deeper"));
        QVERIFY(deeper.isValid());
        tree->setCurrentIndex(deeper);
        QCOMPARE(QDir::fromNativeSeparators(dlg.folder()), inner + QStringLiteral("/deeper"));
        QVERIFY(ok->isEnabled());
        field->setText(top + QStringLiteral("/missing"));
        QVERIFY(!ok->isEnabled());
        // A folder chosen by the keyboard in the tree: up from "deeper".
        tree->setFocus();
        tree->setCurrentIndex(deeper);
        QTest::keyClick(tree, Qt::Key_Left);  // to the parent
        QCOMPARE(QDir::fromNativeSeparators(dlg.folder()), inner);
    }

    // The summary tells, per converted file, the POIs skipped for want of a
    // name and those written with characters replaced, as a single file's
    // messages do.
    void summaryCountsNamelessAndReplacedPois() {
        QTemporaryDir dir;
        write_file(dir.filePath("n.csv"), "4.6,52.3,Mill\n4.5,52.25,\n4.75,52.5,\n");
        write_file(dir.filePath("h.kml"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>\n"
                   "<Placemark><name>\xED\x95\x9C\xEA\xB0\x95 river</name><Point>"
                   "<coordinates>127.0,37.5,0</coordinates></Point></Placemark>\n"
                   "</Document></kml>\n");
        Window w;
        ScriptedPrompts prompts;
        auto seen = answer_folder_dialog(this, [&](gui::FolderConvertDialog* dlg) {
            dlg->set_folder(dir.path());
            dlg->set_to_ov2(true);
        });
        w.win.run_command(cmd::kConvertFormat);
        QVERIFY(*seen);
        QCOMPARE(prompts.ids(), std::vector<int>{str::kMsgFilesConverted});
        const QString text = prompts.seen[0].text;
        QVERIFY2(text.startsWith(QStringLiteral("Finished converting 2 files")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("n.csv: 2 POIs without a name were skipped")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("h.kml: 1 POIs hold characters")), qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("n.csv")), 1);
    }

    // The same-file-name question itself: five buttons; each gives its answer.
    void overwriteQuestionHasFiveAnswers() {
        const struct {
            int button;
            PromptAnswer answer;
        } cases[] = {{0, PromptAnswer::Yes},
                     {1, PromptAnswer::YesAll},
                     {2, PromptAnswer::No},
                     {3, PromptAnswer::NoAll},
                     {4, PromptAnswer::Cancel}};
        for (const auto& c : cases) {
            int buttons = 0;
            QString shown;
            QTimer::singleShot(0, this, [&] {
                QWidget* dlg = QApplication::activeModalWidget();
                if (!dlg || dlg->objectName() != QStringLiteral("overwriteDialog")) return;
                const auto list = dlg->findChildren<QPushButton*>();
                buttons = static_cast<int>(list.size());
                for (QLabel* l : dlg->findChildren<QLabel*>()) shown += l->text();
                if (c.button < list.size()) list[c.button]->click();
            });
            const PromptAnswer a = gui::ask_overwrite(nullptr, QStringLiteral("/tmp/out.ov2"));
            QCOMPARE(buttons, 5);
            QVERIFY2(shown.contains(QStringLiteral("/tmp/out.ov2")), qPrintable(shown));
            QCOMPARE(a, c.answer);
        }
    }
};

QTEST_MAIN(FolderConvertTest)
#include "folder_convert_test.moc"
