// The recovery dialog on a real X display with a window manager, sized by the window-size
// memory as at start-up, in English and right-to-left Arabic: every text and button must fit.
// With QUARLO_SHOT_DIR set, each is also saved there as a PNG, frame included
// (scripts/recovery-shots).

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "support/screen_shot.h"
#include "support/shot_languages.h"
#include "support/test_environment.h"
#include "ui/kit/window_geometry_manager.h"
#include "ui/recovery/database_recovery_dialog.h"
#include "utils/config_manager.h"
#include "utils/paths.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_recovery_dialog_shots {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// Opens the recovery dialog through choose_database_recovery(), the blocking call, and inspects it
// from a timer while it is up. nothingIsClipped() first starts the poll in when_shown(); the poll
// finds the modal dialog, measures it, saves the picture and rejects it, which lets the call
// return. The findings travel back through faults_, which holds a failure text until the poll
// replaces it. The window geometry manager is installed once for all rows, so the first size is
// checked as well.
const QString FOLDER =
    u"/home/someone/.local/share/Quarlo Clipboard/data/recovery/corrupt-20240501-120000-123456"_s;
const QString BACKUP = u"/media/backups/quarlo_clipboard_backup_20240430_120000.db"_s;

QStringList clipped_parts(QDialog* dialog) {
    QStringList faults;
    const QRect inside = dialog->rect();
    const auto* scroll = dialog->findChild<QScrollArea*>(u"quarloRecoveryBodyScroll"_s);
    // A missing scroll area counts as a fault too, so a renamed widget cannot make this check pass
    // unnoticed.
    if (!scroll || scroll->verticalScrollBar()->maximum() > 0)
        faults << u"the body does not show whole"_s;
    // Only visible direct children must lie inside the dialog. Deeper widgets, such as those in
    // the scroll area, are placed by their own parents.
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow() || w->parentWidget() != dialog)
            continue;
        if (!inside.contains(QRect(w->mapTo(dialog, QPoint()), w->size())))
            faults << w->objectName() + u" lies outside the dialog"_s;
    }
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->height() < label->heightForWidth(label->width()))
            faults << u"label cut off: "_s + label->objectName();
    }
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->width() < button->sizeHint().width())
            faults << u"button text cut off: "_s + button->text();
    }
    return faults;
}

}  // namespace

class TestRecoveryDialogShots : public QObject {
    Q_OBJECT

private:
    // Declared before settings_, whose files lie in this environment, so it is destroyed after it.
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<ConfigManager> settings_;
    QStringList faults_;

    // Looks for the modal dialog every 20 ms. It must be called before the dialog is opened,
    // because that call does not return until the dialog is closed.
    void when_shown(const QString& name) {
        auto* poll = new QTimer;
        connect(poll, &QTimer::timeout, this, [this, poll, name] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Not there or not exposed yet: the timer keeps running and the next tick tries again.
            if (!dialog || !QTest::qWaitForWindowExposed(dialog))
                return;
            poll->stop();
            // Deleted later rather than at once, because this code runs inside the timer's own
            // signal.
            poll->deleteLater();
            QTest::qWait(400);  // the window manager's frame and the first paint
            // Replaces the text that says the dialog never showed, so an empty list means it was
            // really measured.
            faults_ = clipped_parts(dialog);
            if (dialog->size() != QSize(600, 340))
                faults_ << u"first size %1 x %2"_s.arg(dialog->width()).arg(dialog->height());
            test::save_screen_area(dialog->frameGeometry(), name);
            // Ends the modal loop; the waiting call then returns "exit". The faults are judged
            // only after that, so the picture is saved even when something is cut off.
            dialog->reject();
        });
        poll->start(20);
    }

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        env_ = std::make_unique<test::TestEnvironment>();
        settings_ = std::make_unique<ConfigManager>(env_->path(u"config.json"_s),
                                                    env_->path(u"install_defaults.json"_s));
        install_window_geometry_manager(qApp, *settings_);
    }

    void nothingIsClipped_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("backup");
        QTest::newRow("recovery_en") << u"en"_s << BACKUP;
        QTest::newRow("recovery_en_no_backup") << u"en"_s << QString();
        QTest::newRow("recovery_ar") << u"ar"_s << BACKUP;
        QTest::newRow("recovery_de") << u"de"_s << BACKUP;
    }

    void nothingIsClipped() {
        QFETCH(QString, language);
        QFETCH(QString, backup);
        test::use_language(language);
        QCOMPARE(i18n::current_language(), language);
        // Stands as the result if the dialog closes before the poll has measured it.
        faults_ = {u"the dialog never showed"_s};
        when_shown(QString::fromLatin1(QTest::currentDataTag()));
        QCOMPARE(choose_database_recovery(FOLDER, backup), u"exit"_s);
        QVERIFY2(faults_.isEmpty(), qPrintable(faults_.join(u"; "_s)));
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
};

}  // namespace test_recovery_dialog_shots

QUARLO_TEST_MAIN(test_recovery_dialog_shots::TestRecoveryDialogShots)
#include "test_recovery_dialog_shots.moc"
