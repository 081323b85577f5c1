// Find and replace in the window: the replace dialog driven with the keys
// and the mouse replaces in every row as one undo step; the find dialog
// selects the matches, and F3 and F4 go on from the selection.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "gui/find_dialog.h"
#include "window_fixture.h"

namespace {

// Runs `fill` on the find or replace dialog once it is open (the dialog is
// left to `fill` to close). Returns the flag that tells it was seen.
std::shared_ptr<bool> answer_find_dialog(QObject* context, const QString& name,
                                         std::function<void(gui::FindDialog*)> fill) {
    auto seen = std::make_shared<bool>(false);
    auto* timer = new QTimer(context);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, context, [timer, seen, fill, name] {
        auto* dlg = qobject_cast<gui::FindDialog*>(QApplication::activeModalWidget());
        if (!dlg || dlg->objectName() != name) return;
        timer->stop();
        timer->deleteLater();
        *seen = true;
        fill(dlg);
    });
    timer->start();
    return seen;
}

QStringList selected_names(Window& w) {
    QStringList out;
    for (int r : w.app.table().selected_rows()) out << w.cell(r, table::kColName);
    return out;
}

// The window takes the keys again once a dialog has gone.
void activate(Window& w) {
    w.win.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.win));
}

}  // namespace

class FindReplaceTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Ctrl+H, both texts typed, "replace all" ticked, OK: every "Station"
    // becomes "Terminal" and those rows are selected; one Ctrl+Z brings
    // every name back.
    void replaceAllFromTheDialogIsOneUndoStep() {
        Window w;
        w.open(kSample);
        const QStringList before = column_texts(w, table::kColName);
        QCOMPARE(before.filter(QStringLiteral("Station")).size(), 3);
        QVERIFY(!w.enabled(cmd::kReplaceNext));

        bool ok_at_first = true, ok_after_typing = false;
        auto seen = answer_find_dialog(&w.win, QStringLiteral("replaceDialog"), [&](gui::FindDialog* dlg) {
            auto* find = dlg->findChild<QLineEdit*>(QStringLiteral("findText"));
            auto* replace = dlg->findChild<QLineEdit*>(QStringLiteral("replaceText"));
            auto* all = dlg->findChild<QCheckBox*>(QStringLiteral("all"));
            auto* ok = dlg->findChild<QPushButton*>(QStringLiteral("okButton"));
            ok_at_first = ok->isEnabled();
            QTest::keyClicks(find, QStringLiteral("Station"));
            ok_after_typing = ok->isEnabled();
            QTest::keyClicks(replace, QStringLiteral("Terminal"));
            QTest::mouseClick(all, Qt::LeftButton, Qt::NoModifier,
                              QPoint(4, all->height() / 2));
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        QTest::keyClick(w.view(), Qt::Key_H, Qt::ControlModifier);
        QVERIFY(*seen);
        QVERIFY(!ok_at_first);
        QVERIFY(ok_after_typing);

        const QStringList after = column_texts(w, table::kColName);
        QCOMPARE(after.filter(QStringLiteral("Station")).size(), 0);
        QCOMPARE(selected_names(w), (QStringList{QStringLiteral("Taipei Main Terminal"),
                                                 QStringLiteral("Taichung Terminal"),
                                                 QStringLiteral("Tokyo Terminal")}));
        for (int r = 0; r < before.size(); ++r) {
            QString expected = before[r];
            expected.replace(QStringLiteral("Station"), QStringLiteral("Terminal"));
            QCOMPARE(after[r], expected);
        }
        QVERIFY(w.title().contains(QLatin1Char('*')));
        QVERIFY(w.enabled(cmd::kFindNext));
        QVERIFY(w.enabled(cmd::kReplaceNext));

        activate(w);
        QTest::keyClick(w.view(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(column_texts(w, table::kColName), before);
        QVERIFY(!w.title().contains(QLatin1Char('*')));
        QVERIFY(!w.enabled(cmd::kUndo));
    }

    // Ctrl+F with "select all" selects every match; F3 then goes to the match
    // after the first selected row; F4 replaces the selected match with the
    // stored replace text and selects the next one. Cancel keeps the texts.
    void findSelectsAndF3F4GoOn() {
        Window w;
        w.open(kSample);
        auto seen = answer_find_dialog(&w.win, QStringLiteral("findDialog"), [](gui::FindDialog* dlg) {
            QVERIFY(!dlg->findChild<QLineEdit*>(QStringLiteral("replaceText")));
            QTest::keyClicks(dlg->findChild<QLineEdit*>(QStringLiteral("findText")),
                             QStringLiteral("bridge"));
            dlg->findChild<QCheckBox*>(QStringLiteral("all"))->setChecked(true);
            dlg->accept();
        });
        QTest::keyClick(w.view(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(*seen);
        const QStringList bridges{QStringLiteral("Westminster Bridge"), QStringLiteral("Tower Bridge"),
                                  QStringLiteral("Golden Gate Bridge")};
        QCOMPARE(selected_names(w), bridges);

        activate(w);
        QTest::keyClick(w.view(), Qt::Key_F3);
        QCOMPARE(selected_names(w), QStringList{bridges[1]});
        QTest::keyClick(w.view(), Qt::Key_F3);
        QCOMPARE(selected_names(w), QStringList{bridges[2]});
        QTest::keyClick(w.view(), Qt::Key_F3);  // wraps
        QCOMPARE(selected_names(w), QStringList{bridges[0]});

        // The replace dialog shows the stored find text selected; Cancel
        // keeps the stored state (no replace text yet).
        QString shown;
        bool all_selected = false;
        seen = answer_find_dialog(&w.win, QStringLiteral("replaceDialog"), [&](gui::FindDialog* dlg) {
            auto* find = dlg->findChild<QLineEdit*>(QStringLiteral("findText"));
            shown = find->text();
            all_selected = find->selectedText() == shown;
            dlg->findChild<QLineEdit*>(QStringLiteral("replaceText"))->setText(QStringLiteral("X"));
            dlg->reject();
        });
        w.win.run_command(cmd::kReplace);
        QVERIFY(*seen);
        QCOMPARE(shown, QStringLiteral("bridge"));
        QVERIFY(all_selected);
        QVERIFY(w.app.find_state().replace_text.empty());

        activate(w);
        // F4 on the selected match: replaced with the (empty) stored replace
        // text, the name is normalised and the next match selected.
        QTest::keyClick(w.view(), Qt::Key_F4);
        QVERIFY(column_texts(w, table::kColName).contains(QStringLiteral("Westminster")));
        QCOMPARE(selected_names(w), QStringList{bridges[1]});
    }
};

QTEST_MAIN(FindReplaceTest)
#include "find_replace_test.moc"
