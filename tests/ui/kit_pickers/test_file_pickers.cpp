// The program's file and folder pickers while the user browses special places: typing /proc
// paths and listing /proc, /proc/sys, /proc/self and a folder holding a FIFO never stops the
// interface thread (Qt's own dialog read /proc/kmsg there and never came back), and a FIFO
// is listed, without a size, but cannot be chosen.

#include "support/beat_watch.h"
#include "support/test_environment.h"
#include "ui/kit/file_picker_dialog.h"
#include "ui/kit/qt_i18n.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

#include <sys/stat.h>
#include "support/test_suite.h"

namespace test_file_pickers {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

enum class Kind { Save, Open, Folder };

// A stall of this length is a fault even on a loaded machine; the figure the interface keeps
// to, 100 ms, is measured by bench_file_pickers.
constexpr qint64 STALL_LIMIT_MS = 2000;

// Runs `act` on the next modal widget of type T once it is shown, while the timer lives.
template <class T>
std::unique_ptr<QTimer> on_next(std::function<void(T*)> act, QWidget* other_than = nullptr) {
    auto poll = std::make_unique<QTimer>();
    QTimer* timer = poll.get();
    QObject::connect(timer, &QTimer::timeout, [timer, act, other_than] {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!modal || !modal->isVisible() || modal == other_than)
            return;
        timer->stop();
        act(modal);
        // A check that failed inside `act` returned early: the dialog must still end, or
        // its exec() would wait for ever.
        if (QTest::currentTestFailed() && modal->isVisible())
            modal->reject();
    });
    timer->start(10);
    return poll;
}

QString run_picker(Kind kind, const QString& dir) {
    const QString caption = u"Pick"_s;
    switch (kind) {
    case Kind::Save: return qt_i18n::get_save_file_name(nullptr, caption, dir, u"JSON files (*.json)"_s);
    case Kind::Open: return qt_i18n::get_open_file_name(nullptr, caption, dir, u"JSON files (*.json)"_s);
    case Kind::Folder: return qt_i18n::get_existing_directory(nullptr, caption, dir);
    }
    return {};
}

}  // namespace

class TestFilePickers : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TestEnvironment> env_;
    QString fifo_folder_;

private Q_SLOTS:
    void init() {
        env_ = std::make_unique<test::TestEnvironment>();
        QVERIFY(env_->isValid());
        i18n::init(paths::locale_dir(), u"en"_s);
        fifo_folder_ = env_->path(u"with fifo"_s);
        QVERIFY(QDir().mkpath(fifo_folder_));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo_folder_ + u"/pipe.json"_s).constData(), 0600), 0);
        test::writeFile(fifo_folder_ + u"/plain.json"_s, "{}");
    }
    void cleanup() { env_.reset(); }

    void browsingSpecialPlacesKeepsTheInterfaceAnswering_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("place");
        const std::pair<const char*, Kind> kinds[] = {
            {"save", Kind::Save}, {"open", Kind::Open}, {"folder", Kind::Folder}};
        for (const auto& [name, kind] : kinds) {
            for (const QString& place : {u"/proc/sys"_s, u"/proc/self"_s, u"/proc"_s, u"fifo"_s})
                QTest::addRow("%s %s", name, qPrintable(place)) << kind << place;
        }
    }
    // The path is typed key by key, as a user does, so the completer lists each folder on
    // the way; then the folder itself is shown.
    void browsingSpecialPlacesKeepsTheInterfaceAnswering() {
        QFETCH(Kind, kind);
        QFETCH(QString, place);
        const QString folder = place == u"fifo" ? fifo_folder_ : place;
        test::BeatWatch watch;
        bool ours = false;
        const auto picker = on_next<QFileDialog>([&](QFileDialog* dialog) {
            ours = qobject_cast<FilePickerDialog*>(dialog) != nullptr;
            auto* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
            QVERIFY(name);
            name->setFocus();
            QTest::keyClicks(name, folder + u'/');
            QTest::qWait(600);
            dialog->setDirectory(folder);
            QTest::qWait(900);
            dialog->reject();
        });
        QCOMPARE(run_picker(kind, env_->root()), QString());
        QVERIFY(ours);
        QVERIFY2(watch.longest_gap() < STALL_LIMIT_MS,
                 qPrintable(u"the interface stopped for %1 ms"_s.arg(watch.longest_gap())));
    }

    void aFifoIsListedButNotChosen_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("open a fifo") << Kind::Open << u"pipe.json"_s << false;
        QTest::newRow("save over a fifo") << Kind::Save << u"pipe.json"_s << false;
        QTest::newRow("open a file") << Kind::Open << u"plain.json"_s << true;
        QTest::newRow("save a new file") << Kind::Save << u"new.json"_s << true;
    }
    void aFifoIsListedButNotChosen() {
        QFETCH(Kind, kind);
        QFETCH(QString, file);
        QFETCH(bool, chosen);
        const QString path = fifo_folder_ + u'/' + file;
        QString refusal;
        bool listed = false;
        std::unique_ptr<QTimer> message;
        const auto picker = on_next<QFileDialog>([&](QFileDialog* dialog) {
            const QAbstractItemView* list = dialog->findChild<QAbstractItemView*>(u"listView"_s);
            QVERIFY(list);
            const auto names = [list] {
                QStringList shown;
                for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
                    shown.append(list->model()->index(row, 0, list->rootIndex()).data().toString());
                return shown;
            };
            QTRY_VERIFY_WITH_TIMEOUT(names().contains(u"plain.json"_s), 20000);
            const qsizetype row = names().indexOf(u"pipe.json"_s);
            listed = row >= 0;
            // Qt's "-1 bytes" for an entry that has no size is left out.
            if (listed)
                QCOMPARE(list->model()->index(int(row), 1, list->rootIndex()).data().toString(), QString());
            message = on_next<QDialog>(
                [&](QDialog* message) {
                    const QLabel* text = message->findChild<QLabel*>(u"quarloDialogText"_s);
                    refusal = text ? text->text() : u"?"_s;
                    message->accept();
                    QTimer::singleShot(50, dialog, [dialog] { dialog->reject(); });
                },
                dialog);
            // The name as typed: selectFile() on a folder still being read can leave the
            // name field empty, and the dialog then takes the folder and stays open.
            auto* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
            QVERIFY(name);
            name->setText(file);
            QMetaObject::invokeMethod(dialog, "accept");
            // Whatever went wrong, the dialog ends and the checks below say what.
            QTimer::singleShot(20000, dialog, [dialog] { dialog->reject(); });
        });
        const QString answer = run_picker(kind, fifo_folder_);
        QVERIFY(listed);
        QCOMPARE(answer, chosen ? path : QString());
        QCOMPARE(refusal.isEmpty(), chosen);
        if (!chosen)
            QVERIFY2(refusal.contains(u"“\u2066pipe.json\u2069” is not a regular file"_s), qPrintable(refusal));
    }
};

}  // namespace test_file_pickers

QUARLO_TEST_MAIN(test_file_pickers::TestFilePickers)
#include "test_file_pickers.moc"
