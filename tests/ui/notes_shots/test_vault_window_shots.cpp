// The Locked Notes window on a real X display with a window manager, sized by the window-size
// memory as in the program, in English, German (long texts) and right-to-left Arabic: each
// view, the lockout message, a card held on Show, notes that cannot be read and the PIN
// change's question about them must fit. With QUARLO_SHOT_DIR set, each is also saved there
// as a PNG, frame included (scripts/vault-shots).

#include "core/notes/vault_fixture.h"

#include "core/capture/self_copy_guard.h"
#include "core/notes/note_clipboard.h"
#include "core/notes/vault_crypto.h"
#include "platform/fake/fake_clipboard.h"
#include "support/screen_shot.h"
#include "support/shot_languages.h"
#include "ui/kit/qt_i18n.h"
#include "ui/kit/window_geometry_manager.h"
#include "ui/notes/vault_window.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>
#include "support/test_suite.h"

namespace test_vault_window_shots {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

QStringList clipped_parts(QWidget* window) {
    QStringList faults;
    const QRect inside = window->rect();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow())
            continue;
        if (!inside.contains(QRect(w->mapTo(window, QPoint()), w->size())))
            faults << w->objectName() + u" lies outside the window"_s;
    }
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible())
            continue;
        if (label->wordWrap() && label->height() < label->heightForWidth(label->width()))
            faults << u"label cut off: "_s + label->text();
    }
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->isVisible() && button->width() < button->sizeHint().width())
            faults << u"button text cut off: "_s + button->text();
    }
    return faults;
}

}  // namespace

class TestVaultWindowShots : public QObject {
    Q_OBJECT

private:
    // The window-size memory is installed once and outlives every row's own store.
    std::unique_ptr<TestEnvironment> geometry_env_;
    std::unique_ptr<ConfigManager> geometry_settings_;
    std::unique_ptr<VaultFixture> f_;
    std::unique_ptr<FakeClipboard> clipboard_;
    std::unique_ptr<SelfCopyGuard> guard_;
    std::unique_ptr<NoteClipboard> notes_;
    QPointer<VaultWindow> window_;
    QString language_;

    void shoot(const QString& name) {
        QTest::qWait(400);  // the window manager's frame and the first paint
        const QStringList faults = clipped_parts(window_);
        QVERIFY2(faults.isEmpty(), qPrintable(name + u": "_s + faults.join(u"; "_s)));
        test::save_screen_area(window_->frameGeometry(), u"vault_%1_%2"_s.arg(name, language_));
    }
    // Two notes whose stored bytes no longer open under the PIN "1234": one byte flipped, and
    // cut short.
    void add_damaged_notes() {
        const SecretBytes key = vault::derive_key(
            "1234", QByteArray::fromHex(f_->setting(u"vault_salt"_s).toLatin1()), FAST_ROUNDS);
        QByteArray flipped = vault::encrypt("damaged", key);
        flipped[20] = char(flipped[20] ^ 0x40);
        f_->clock.advance_secs(1);
        f_->db().add_vault_item(flipped, u"Old router"_s);
        f_->clock.advance_secs(1);
        f_->db().add_vault_item(vault::encrypt("damaged", key).left(40), QString());
    }
    void open() {
        window_ = new VaultWindow(f_->vault(), *notes_, f_->settings);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
    }

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        geometry_env_ = std::make_unique<TestEnvironment>();
        geometry_settings_ = std::make_unique<ConfigManager>(geometry_env_->path(u"config.json"_s),
                                                             geometry_env_->path(u"none.json"_s));
        install_window_geometry_manager(qApp, *geometry_settings_);
    }

    void init() {
        f_ = std::make_unique<VaultFixture>();
        clipboard_ = std::make_unique<FakeClipboard>();
        guard_ = std::make_unique<SelfCopyGuard>();
        notes_ = std::make_unique<NoteClipboard>(*clipboard_, *guard_);
    }
    void cleanup() {
        delete window_.data();
        notes_.reset();
        guard_.reset();
        clipboard_.reset();
        f_.reset();
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    void everyViewFits_data() {
        test::add_language_rows({u"ja"_s});
    }
    void everyViewFits() {
        QFETCH(QString, language);
        language_ = language;
        test::use_language(language);
        QCOMPARE(i18n::current_language(), language);
        qt_i18n::install();  // as the program does: English literals pass through the locale

        open();
        shoot(u"setup"_s);
        window_->findChild<QPushButton*>(u"quarloVaultSetPin"_s)->click();  // the empty-PIN error
        shoot(u"setup_error"_s);
        delete window_.data();

        f_->vault().setup_pin(u"1234"_s);
        f_->vault().add_item(u"DE89 3704 0044 0532 0130 00"_s, u"Bank account"_s, u"Finance"_s);
        f_->clock.advance_secs(1);
        f_->vault().add_item(u"hunter2"_s, u"Home Wi-Fi"_s, i18n::get(u"vault.default_category"_s));
        f_->clock.advance_secs(1);
        f_->vault().add_item(u"ghp_0123456789abcdefghijklmnopqrstuvwx"_s, QString(), u"Work"_s);
        f_->vault().lock();

        open();
        shoot(u"unlock"_s);
        auto* field = window_->findChild<QLineEdit*>(u"quarloVaultUnlockField"_s);
        for (int i = 0; i < 5; ++i) {
            field->setText(u"0000"_s);
            QTest::keyClick(field, Qt::Key_Return);
            QTRY_VERIFY(!f_->vault().busy());
        }
        shoot(u"lockout"_s);
        f_->advance(std::chrono::seconds(30));
        QTRY_COMPARE_WITH_TIMEOUT(f_->vault().lockout_remaining(), 0, 2000);
        field->setText(u"1234"_s);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(!f_->vault().busy());
        QVERIFY(window_->findChild<QWidget*>(u"quarloVaultNotesView"_s));
        shoot(u"notes"_s);

        QFrame* card = nullptr;
        for (QFrame* candidate : window_->findChildren<QFrame*>(u"quarloVaultCard"_s))
            if (candidate->isVisible() && !card)
                card = candidate;
        QVERIFY(card);
        auto* show = card->findChild<QPushButton*>(u"quarloVaultShow"_s);
        QTest::mousePress(show, Qt::LeftButton);
        shoot(u"held"_s);
        QTest::mouseRelease(show, Qt::LeftButton);
        delete window_.data();

        add_damaged_notes();
        open();
        field = window_->findChild<QLineEdit*>(u"quarloVaultUnlockField"_s);
        field->setText(u"1234"_s);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(!f_->vault().busy());
        QTRY_COMPARE(window_->findChildren<QLabel*>(u"quarloVaultDamaged"_s).size(), 2);
        shoot(u"damaged"_s);

        // The PIN change asks about them once the current PIN is right: the prompt gets the
        // PIN, the question is shot and cancelled.
        bool asked = false;
        QStringList question_faults;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            if (dialog->objectName() != u"quarloVaultDamagedQuestion"_s) {
                dialog->findChild<QLineEdit*>()->setText(u"1234"_s);
                dialog->accept();
                return;
            }
            poll.stop();
            QTest::qWait(400);  // the window manager's frame and the first paint
            question_faults = clipped_parts(dialog);
            test::save_screen_area(dialog->frameGeometry(),
                                   u"vault_damaged_question_"_s + language_);
            asked = true;
            dialog->findChild<QPushButton*>(u"quarloVaultCancelChange"_s)->click();
        });
        poll.start(20);
        window_->findChild<QPushButton*>(u"quarloVaultChangePin"_s)->click();
        QTRY_VERIFY(asked);
        QVERIFY2(question_faults.isEmpty(), qPrintable(question_faults.join(u"; "_s)));
        QTRY_VERIFY(!f_->vault().busy());
        QVERIFY(f_->vault().verify_pin(u"1234"_s));
    }
};

}  // namespace test_vault_window_shots

QUARLO_TEST_MAIN(test_vault_window_shots::TestVaultWindowShots)
#include "test_vault_window_shots.moc"
