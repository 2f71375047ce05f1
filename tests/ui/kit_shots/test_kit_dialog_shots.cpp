// The standard dialogs on a real X display with long German texts and right-to-left Arabic:
// every wrapped line, every word and every button text must fit, and the window's whole
// title; Qt's text prompt and folder chooser as the program opens them, in its colours. With QUARLO_SHOT_DIR set,
// each dialog is also saved there as a PNG, window frame included (scripts/dialog-shots).

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include "support/dialog_clipping.h"
#include "support/screen_shot.h"
#include "support/shot_languages.h"
#include "ui/kit/compact_dialog.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/palette.h"
#include "ui/kit/qt_i18n.h"
#include "utils/paths.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_kit_dialog_shots {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

struct Texts {
    QString message_title, message;
    QString confirm_title, confirm;
    QString prompt_title, prompt, placeholder;
};

Texts texts_for(const QString& language) {
    if (language == u"de"_s) {
        return {u"Verlauf bereinigen"_s,
                u"Der Verlauf wird jetzt bereinigt. Alle nicht angehefteten Einträge, die älter "
                u"als die eingestellte Aufbewahrungsdauer sind, werden dauerhaft gelöscht; "
                u"angeheftete Einträge und Favoriten bleiben erhalten. "
                u"Datenbankwartungsarbeiten können einige Sekunden dauern."_s,
                u"Gesamten Verlauf löschen"_s,
                u"Soll der gesamte Zwischenablageverlauf unwiderruflich gelöscht werden? Diese "
                u"Aktion kann nicht rückgängig gemacht werden."_s,
                u"Neue intelligente Sammlung"_s,
                u"Geben Sie einen Namen für die neue intelligente Sammlung ein. Namen dürfen "
                u"höchstens 48 Zeichen lang sein."_s,
                u"Zum Beispiel: Arbeitsnotizen"_s};
    }
    if (language == u"ar"_s) {
        return {u"تنظيف السجل"_s,
                u"سيتم الآن تنظيف السجل. ستُحذف نهائيًا جميع العناصر غير المثبتة الأقدم من مدة "
                u"الاحتفاظ المحددة، بينما تبقى العناصر المثبتة والمفضلة كما هي. قد تستغرق صيانة "
                u"قاعدة البيانات بضع ثوانٍ."_s,
                u"حذف السجل بالكامل"_s,
                u"هل تريد حذف سجل الحافظة بالكامل نهائيًا؟ لا يمكن التراجع عن هذا الإجراء."_s,
                u"مجموعة ذكية جديدة"_s,
                u"أدخل اسمًا للمجموعة الذكية الجديدة. يجب ألا يزيد طول الاسم عن 48 حرفًا."_s,
                u"مثال: ملاحظات العمل"_s};
    }
    return {u"Clean up history"_s,
            u"History is being cleaned up now. Every unpinned item older than the retention "
            u"period is deleted for good; pinned items and favorites are kept. Database upkeep "
            u"may take a few seconds."_s,
            u"Delete all history"_s,
            u"Delete the whole clipboard history for good? This cannot be undone."_s,
            u"New smart collection"_s,
            u"Enter a name for the new smart collection. Names may be up to 48 characters long."_s,
            u"For example: Work notes"_s};
}

}  // namespace

class TestKitDialogShots : public QObject {
    Q_OBJECT

private:
    QStringList faults_;

    // The frame width the session's window manager (jwm, its own defaults) needs to show the
    // whole title: the title in Sans at 12 points, beside the frame's icon and close button.
    static int jwm_title_width(const QWidget* window) {
        QFont font(u"Sans"_s);
        font.setPointSize(12);
        return QFontMetrics(font).horizontalAdvance(window->windowTitle() + u" \u2014 "_s +
                                                    QGuiApplication::applicationDisplayName()) +
               JWM_FRAME_ROOM;
    }
    static constexpr int JWM_FRAME_ROOM = 80;

    void when_shown(const QString& name) {
        auto* poll = new QTimer;
        connect(poll, &QTimer::timeout, this, [this, poll, name] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !QTest::qWaitForWindowExposed(dialog))
                return;
            poll->stop();
            poll->deleteLater();
            // The window manager's frame, with the title in it, and the first paint. Qt does
            // not always learn of the frame (seen with the text prompts): the shot then lacks it.
            [[maybe_unused]] const bool framed =
                QTest::qWaitFor([dialog] { return dialog->frameGeometry() != dialog->geometry(); }, 2000);
            QTest::qWait(300);
            faults_ = test::clipped_parts(dialog);
            if (dialog->width() < title_width_needed(dialog) || dialog->frameGeometry().width() < jwm_title_width(dialog))
                faults_.append(u"the title is cut: "_s + dialog->windowTitle());
            test::save_screen_area(dialog->frameGeometry(), name);
            dialog->reject();
        });
        poll->start(20);
    }

    // As the settings window opens them: its style sheet darkens the dialogs it owns.
    static inline const QString DARK_WINDOW_STYLE =
        u"QDialog { background: %1; color: %2; } QLabel { background: transparent; }"_s;
    static void choose_folder_from_dark_window() {
        QDialog window;
        window.setStyleSheet(DARK_WINDOW_STYLE.arg(palette::BG, palette::TEXT));
        qt_i18n::get_existing_directory(&window, i18n::literal(u"Select Database Folder"_s), QDir::tempPath(),
                                        QFileDialog::ShowDirsOnly);
    }
    // The import's file picker.
    static void choose_json_file_from_dark_window() {
        QDialog window;
        window.setStyleSheet(DARK_WINDOW_STYLE.arg(palette::BG, palette::TEXT));
        qt_i18n::get_open_file_name(&window, i18n::get(u"settings.import_file"_s, {{u"format"_s, u"JSON"_s}}),
                                    QDir::tempPath(), u"JSON files (*.json)"_s);
    }

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        // The window manager shows the program's name after each title, as the program sets it.
        QGuiApplication::setApplicationDisplayName(u"Quarlo Clipboard"_s);
        qt_i18n::install();
    }

    void nothingIsClipped_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("kind");
        for (const QString& language : {u"en"_s, u"de"_s, u"ar"_s}) {
            for (const QString& kind : {u"message"_s, u"confirm_danger"_s, u"prompt_text"_s, u"choice"_s,
                                        u"message_title"_s, u"qt_text_prompt"_s, u"folder_chooser"_s,
                                        u"json_picker"_s}) {
                const QString name = language + u'_' + kind;
                QTest::newRow(qPrintable(name)) << language << kind;
            }
        }
        // The dialogs whose texts all come from the locale, in a script of its own.
        for (const QString& kind : {u"message_title"_s, u"qt_text_prompt"_s, u"folder_chooser"_s, u"json_picker"_s})
            QTest::newRow(qPrintable(u"ja_"_s + kind)) << u"ja"_s << kind;
    }

    void nothingIsClipped() {
        QFETCH(QString, language);
        QFETCH(QString, kind);
        test::use_language(language);
        QCOMPARE(i18n::current_language(), language);
        qt_i18n::install();  // Qt's own texts in the language, as the program loads them
        const Texts t = texts_for(language);
        faults_ = {u"the dialog never showed"_s};
        when_shown(language + u'_' + kind);
        if (kind == u"message"_s)
            dialogs::message(nullptr, t.message_title, t.message);
        else if (kind == u"confirm_danger"_s)
            dialogs::confirm(nullptr, t.confirm_title, t.confirm, u"common.yes"_s, u"common.no"_s,
                             true);
        else if (kind == u"prompt_text"_s)
            dialogs::prompt_text(nullptr, t.prompt_title, t.prompt, QString(), t.placeholder);
        else if (kind == u"choice"_s)
            // The longest question the program asks with several answers: the import's.
            dialogs::choose(nullptr, i18n::literal(u"Import"_s),
                            dialogs::UserText{i18n::get(u"settings.export.fit.question"_s) + u"\n\n"_s +
                                              i18n::get(u"settings.export.fit.new_items"_s, {{u"count"_s, 10000}}) + u'\n' +
                                              i18n::get(u"settings.export.fit.room"_s, {{u"limit"_s, 1000}, {u"count"_s, 896}}) +
                                              u'\n' +
                                              i18n::get(u"settings.export.fit.too_old"_s,
                                                        {{u"age"_s, i18n::get(u"settings.export.age_hours"_s, {{u"count"_s, 24}})},
                                                         {u"count"_s, 9100}})},
                            {i18n::get(u"settings.export.fit.raise_limit_age_off"_s, {{u"limit"_s, 10104}}),
                             i18n::get(u"settings.export.fit.import_newest"_s, {{u"count"_s, 896}})});
        else if (kind == u"message_title"_s)
            dialogs::message(nullptr, i18n::get(u"settings.path_changed_title"_s), t.confirm);
        else if (kind == u"qt_text_prompt"_s)
            qt_i18n::get_text(nullptr, i18n::get(u"image_editor.add_text"_s), i18n::get(u"image_editor.add_text_prompt"_s));
        else if (kind == u"folder_chooser"_s)
            choose_folder_from_dark_window();
        else
            choose_json_file_from_dark_window();
        QVERIFY2(faults_.isEmpty(), qPrintable(faults_.join(u"; "_s)));
    }
};

}  // namespace test_kit_dialog_shots

QUARLO_TEST_MAIN(test_kit_dialog_shots::TestKitDialogShots)
#include "test_kit_dialog_shots.moc"
