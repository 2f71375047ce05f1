// What the item views show on a real X display with a window manager, in English, German and
// right-to-left Arabic: the image editor window opened from an item, the share entries of an
// item menu (disabled, with their tooltip: this system has no share sheet), and the notice
// that sharing is not available on this system. Texts must fit.
// With QUARLO_SHOT_DIR set, each is also saved there as a PNG (scripts/item-shots).

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

#include "core/share/windows_share_service.h"
#include "platform/app_paths.h"
#include "platform/clipboard_access.h"
#include "platform/share_sheet.h"
#include "support/png_bytes.h"
#include "support/screen_shot.h"
#include "support/shot_languages.h"
#include "support/test_environment.h"
#include "ui/editor/image_editor_window.h"
#include "ui/items/image_editor_launcher.h"
#include "ui/items/item_sharing.h"
#include "ui/items/toast_owner.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "ui/kit/window_geometry_manager.h"
#include "utils/config_manager.h"
#include "utils/paths.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_item_views_shots {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray sample_png() {
    return test::pngOf(test::sample_picture(QSize(1400, 900)));
}

// A dark window standing in for the panel, its notice shown as the panel's toast is.
class NoticeHost : public QWidget, public ToastOwner {
public:
    NoticeHost() {
        setStyleSheet(u"background: %1;"_s.arg(palette::BG));
        auto* layout = new QVBoxLayout(this);
        notice_ = new QLabel(this);
        notice_->setObjectName(u"notice"_s);
        notice_->setTextFormat(Qt::PlainText);
        notice_->setStyleSheet(u"background: %1; color: %2; border: 1px solid %3; border-radius: 8px; "
                               "padding: 8px 16px; font-family: \"%4\"; font-size: 13px;"_s
                                   .arg(palette::BG_CARD, palette::TEXT, palette::BORDER,
                                        styles::interface_font_family()));
        notice_->hide();
        layout->addWidget(notice_, 0, Qt::AlignHCenter | Qt::AlignTop);
        layout->addStretch(1);
        setWindowTitle(u"Quarlo Clipboard"_s);
        resize(640, 180);
    }
    void show_toast_message(const QString& message, int) override {
        notice_->setText(message);
        notice_->show();
    }
    QLabel* notice() const { return notice_; }

private:
    QLabel* notice_ = nullptr;
};

}  // namespace

class TestItemViewsShots : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<ConfigManager> settings_;

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        env_ = std::make_unique<test::TestEnvironment>();
        settings_ = std::make_unique<ConfigManager>(env_->path(u"config.json"_s), env_->path(u"defaults.json"_s));
        install_window_geometry_manager(qApp, *settings_);
    }

    void views_data() {
        QTest::addColumn<QString>("language");
        for (const QString& language : {u"en"_s, u"de"_s, u"ar"_s})
            QTest::newRow(qPrintable(language)) << language;
    }
    void views() {
        QFETCH(QString, language);
        test::use_language(language);
        QCOMPARE(i18n::current_language(), language);

        // The editor as an item's "Edit Image" opens it.
        const std::unique_ptr<ClipboardAccess> clipboard = create_clipboard_access();
        WindowsShareService editor_shares(share_sheet());
        ImageEditorLauncher launcher(*settings_, *clipboard, editor_shares, app_paths());
        QPointer<QWidget> editor = launcher.present_image_editor(sample_png());
        QVERIFY(editor);
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        QTest::qWait(400);
        QCOMPARE(editor->windowTitle(), i18n::get(u"image_editor.window_title"_s));
        QVERIFY(editor->width() >= editor->minimumWidth() && editor->height() >= editor->minimumHeight());
        QVERIFY(editor->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        test::save_screen_area(editor->frameGeometry(), u"editor_"_s + language);
        editor->close();
        QTRY_VERIFY(editor.isNull());

        // Sharing on this system: the entry, then the notice.
        WindowsShareService service(share_sheet());
        ItemSharing sharing(service, app_paths());
        NoticeHost host;
        host.move(200, 200);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QMenu menu(&host);
        menu.setStyleSheet(styles::menu_style());
        const Record text{{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, u"meeting notes"_s}};
        const Record folder{{record::CONTENT_TYPE, u"filepath"_s}, {record::CONTENT_TEXT, env_->root()}};
        // No share sheet here: both entries are disabled and say why.
        QAction* shareable = sharing.add_share_action(&menu, &host, text);
        QAction* unshareable = sharing.add_share_action(&menu, &host, folder);
        const QString why = i18n::get(u"item_card.messages.share_requires_install"_s);
        QVERIFY(!shareable->isEnabled() && !unshareable->isEnabled());
        QCOMPARE(shareable->toolTip(), why);
        menu.popup(QPoint(260, 260));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QTest::qWait(300);
        QVERIFY(menu.width() >= menu.sizeHint().width());
        QToolTip::showText(menu.mapToGlobal(menu.actionGeometry(shareable).center()), why, &menu);
        QTRY_VERIFY(QToolTip::isVisible());
        QTest::qWait(300);
        test::save_screen_area(menu.geometry().adjusted(0, 0, 360, 80), u"share_menu_"_s + language);
        QToolTip::hideText();
        menu.hide();

        sharing.share_item(&host, text);
        QTRY_VERIFY_WITH_TIMEOUT(host.notice()->isVisible(), 5000);
        QCOMPARE(host.notice()->text(), i18n::get(u"item_card.messages.share_requires_install"_s));
        QTest::qWait(300);
        QVERIFY(host.notice()->width() >= host.notice()->sizeHint().width());
        test::save_screen_area(host.frameGeometry(), u"share_notice_"_s + language);
    }
};

}  // namespace test_item_views_shots

QUARLO_TEST_MAIN(test_item_views_shots::TestItemViewsShots)
#include "test_item_views_shots.moc"
