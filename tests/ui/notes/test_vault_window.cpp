// The Locked Notes window on the offscreen platform with a real engine and store and a
// scripted clipboard: which view opens, set-up and unlock with the lockout countdown, the
// notes view (add, search, reveal while held, copy, delete, damaged notes), locking by
// button, by time, by closing and from outside, the PIN change through its prompts, and the
// sentences that failures of the store show.

#include "core/notes/vault_fixture.h"

#include "core/capture/self_copy_guard.h"
#include "core/notes/note_clipboard.h"
#include "platform/fake/fake_clipboard.h"
#include "support/raw_failure_words.h"
#include "ui/kit/styles.h"
#include "ui/notes/vault_window.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <functional>
#include "support/test_suite.h"

namespace test_vault_window {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Twelve bullets whatever the note holds: the six letters of "s3cr3t" are masked by the same
// twelve, so the mask does not give away a note's length.
const QString BULLETS = QString(12, QChar(0x2022));

using DialogAction = std::function<void(QDialog*)>;

// Answers the modal dialogs that open over the window, one action each, in order.
class DialogScript : public QObject {
public:
    // A modal dialog keeps its caller waiting in a nested event loop, so the answers have to come
    // from a timer that goes on firing inside that loop. The script must therefore exist before
    // the click that opens the first dialog.
    explicit DialogScript(std::deque<DialogAction> actions) : actions_(std::move(actions)) {
        connect(&poll_, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // A dialog may stay up for several ticks after its answer, and without the comparison
            // with last_ it would use up the action meant for the next one. Ticks with no visible
            // modal dialog, or with no action left, do nothing.
            if (!dialog || !dialog->isVisible() || dialog == last_ || actions_.empty())
                return;
            last_ = dialog;
            // The text is read before the action runs, since the action usually closes the dialog.
            // A dialog without a label adds an empty string, so the positions in seen still match
            // the order of the dialogs.
            seen.append(dialog->findChild<QLabel*>() ? dialog->findChild<QLabel*>()->text() : QString());
            // The action is moved out and its entry removed before the call, so the queue already
            // stands at the next answer while this one runs.
            DialogAction act = std::move(actions_.front());
            actions_.pop_front();
            act(dialog);
        });
        poll_.start(10);
    }
    // Turns true as the last action starts, not when its dialog has closed or the work behind it
    // has ended. Tests of the PIN change therefore also wait until the engine is no longer busy.
    bool done() const { return actions_.empty(); }
    QStringList seen;  // the first label of every dialog answered

private:
    std::deque<DialogAction> actions_;
    QTimer poll_;
    // A QPointer goes null when its dialog is destroyed, so a later dialog that happens to get the
    // same address is not taken for one already answered.
    QPointer<QDialog> last_;
};

// For prompts that hold a line edit. The text is captured by value because the action runs long
// after this function has returned.
DialogAction type_and_ok(const QString& text) {
    return [text](QDialog* dialog) {
        dialog->findChild<QLineEdit*>()->setText(text);
        dialog->accept();
    };
}
DialogAction ok() {
    return [](QDialog* dialog) { dialog->accept(); };
}
DialogAction cancel() {
    return [](QDialog* dialog) { dialog->reject(); };
}
// Finds the button by object name. When there is none the dialog is rejected, which ends its
// nested loop, so the test goes on to a failed comparison and does not hang.
DialogAction press(const QString& button) {
    return [button](QDialog* dialog) {
        if (auto* found = dialog->findChild<QPushButton*>(button))
            found->click();
        else
            dialog->reject();
    };
}

// Expected sentences come from the translation tables by key, so a reworded text does not break
// the tests. The _data functions may call this too, because Qt Test runs initTestCase() before
// them.
QString text_of(const QString& key, const QVariantMap& values = {}) {
    return i18n::get(key, values);
}

}  // namespace

// Each test gets a fresh fixture, clipboard and engine from init(), prepares PIN, notes and
// settings, and only then calls open(). Widgets are reached by object name, so renaming one in the
// window breaks the helpers here.
class TestVaultWindow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<VaultFixture> f_;
    std::unique_ptr<FakeClipboard> clipboard_;
    std::unique_ptr<SelfCopyGuard> guard_;
    std::unique_ptr<NoteClipboard> notes_;
    // The window deletes itself some time after it is closed, and this pointer then becomes null.
    // Tests wait for that with QTRY_VERIFY(!window_), and the helpers check it before they search.
    QPointer<VaultWindow> window_;

    VaultManager& vault() { return f_->vault(); }

    // The window picks its view from the state of the engine at this moment, so a test sets up,
    // locks or fills the vault beforehand. A second call is meant for when the earlier window has
    // gone.
    VaultWindow* open() {
        window_ = new VaultWindow(vault(), *notes_, f_->settings);
        window_->show();
        return window_;
    }
    // Searches the whole tree, hidden views included, so a result says only that the widget
    // exists. Null when the window has gone or no child has both the name and the type.
    template <class T = QWidget>
    T* child(const QString& name) const {
        return window_ ? window_->findChild<T*>(name) : nullptr;
    }
    bool inView(const char* name) const {
        QWidget* view = child(QString::fromLatin1(name));
        return view && view->isVisible();
    }
    // Goes through every label of this name, because findChild would return just one of them and
    // that one might be hidden.
    bool emptyListShown() const {
        if (!window_)
            return false;
        for (QLabel* label : window_->findChildren<QLabel*>(u"quarloVaultEmpty"_s))
            if (label->isVisible())
                return true;
        return false;
    }
    // An empty result means either that the label is hidden or that it has no text; the tests
    // treat both as no error shown.
    QString errorText() const {
        auto* label = child<QLabel>(u"quarloVaultError"_s);
        return label && label->isVisible() ? label->text() : QString();
    }
    // Hidden cards are left out, so the list is what the user sees. The order is that of the child
    // widgets, which the tests expect to be newest note first: after "one" and "two" are added,
    // the first card is "two".
    QList<QFrame*> cards() const {
        QList<QFrame*> out;
        if (window_) {
            for (QFrame* card : window_->findChildren<QFrame*>(u"quarloVaultCard"_s))
                if (card->isVisible())
                    out.append(card);
        }
        return out;
    }
    QStringList cardLabels() const {
        QStringList out;
        for (QFrame* card : cards())
            out << card->findChild<QLabel*>(u"quarloVaultCardLabel"_s)->text();
        return out;
    }
    // setup_pin() leaves the vault unlocked, so notes can be added straight away. The clock moves
    // on a second after each one, which gives every note its own time and the newest-first order a
    // definite result. An empty list only sets the PIN.
    void unlockedWithNotes(const QStringList& texts) {
        vault().setup_pin(u"1234"_s);
        for (const QString& text : texts) {
            vault().add_item(text, u"label of "_s + text, u"Work"_s);
            f_->clock.advance_secs(1);
        }
    }
    // A note whose stored bytes no longer open under the PIN "1234": one byte flipped, or cut
    // short.
    qint64 addDamaged(const QString& label, bool cut) {
        // The key is derived from the stored salt, PIN "1234" and the fixture's fast rounds, so it
        // is the key in force. The note then fails to open because of its bytes and not because of
        // a foreign key. A PIN must already be set.
        const SecretBytes key = vault::derive_key(
            "1234", QByteArray::fromHex(f_->setting(u"vault_salt"_s).toLatin1()), FAST_ROUNDS);
        QByteArray blob = vault::encrypt("damaged secret", key);
        // Two kinds of damage: cutting keeps the first 40 bytes, while flipping changes one bit of
        // byte 20 and leaves the length as it was, for example 0x01 becomes 0x41.
        if (cut)
            blob.truncate(40);
        else
            blob[20] = char(blob[20] ^ 0x40);
        // The step makes this note newer than those before it, so its card comes first. The row
        // goes straight into the store, because add_item() takes a text and would encrypt it
        // intact.
        f_->clock.advance_secs(1);
        return f_->db().add_vault_item(blob, label);
    }
    QFrame* cardLabelled(const QString& label) const {
        for (QFrame* card : cards()) {
            if (card->findChild<QLabel*>(u"quarloVaultCardLabel"_s)->text() == label)
                return card;
        }
        return nullptr;
    }
    // Goes through the real fields and button, so the window's own checks apply. The category is
    // overwritten as well, including the default that the field starts with.
    void add(const QString& label, const QString& category, const QString& secret) {
        child<QLineEdit>(u"quarloVaultLabelField"_s)->setText(label);
        child<QLineEdit>(u"quarloVaultCategoryField"_s)->setText(category);
        child<QLineEdit>(u"quarloVaultSecretField"_s)->setText(secret);
        child<QPushButton>(u"quarloVaultAdd"_s)->click();
    }
    // Return only starts the attempt; the key is worked out beside the interface, so the result
    // can be checked only once the engine is idle again. A failed check in here leaves this
    // helper, not the test that called it.
    void unlockWith(const QString& pin) {
        auto* field = child<QLineEdit>(u"quarloVaultUnlockField"_s);
        QVERIFY(field);
        field->setText(pin);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(!vault().busy());
    }
    // Every label the window still holds, deleted-later ones gone.
    QStringList allLabelTexts() const {
        // Widgets given to deleteLater() stay children of the window until the event loop handles
        // them. Running those deletions now keeps a label that has already been dropped from being
        // reported with its old text.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList out;
        if (window_) {
            for (QLabel* label : window_->findChildren<QLabel*>())
                out << label->text();
        }
        return out;
    }

private Q_SLOTS:
    // Fixes the language whatever the machine's locale is. A test that switches to another
    // language has to set English again, since later expected texts are read from the same tables.
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }

    void init() {
        f_ = std::make_unique<VaultFixture>();
        clipboard_ = std::make_unique<FakeClipboard>();
        guard_ = std::make_unique<SelfCopyGuard>();
        notes_ = std::make_unique<NoteClipboard>(*clipboard_, *guard_);
    }
    // Taken down in the reverse order of use: the window refers to the engine and to notes_, and
    // notes_ was built on the clipboard and the guard. If the window has already deleted itself
    // the pointer is null, and deleting null does nothing.
    void cleanup() {
        delete window_.data();
        notes_.reset();
        guard_.reset();
        clipboard_.reset();
        f_.reset();
    }

    void opensInTheViewThatSuitsTheEngine_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("view");
        QTest::newRow("no PIN") << u"none"_s << u"quarloVaultSetupView"_s;
        QTest::newRow("locked") << u"locked"_s << u"quarloVaultUnlockView"_s;
        QTest::newRow("PIN only in the store") << u"store"_s << u"quarloVaultUnlockView"_s;
        QTest::newRow("unlocked") << u"unlocked"_s << u"quarloVaultNotesView"_s;
    }
    void opensInTheViewThatSuitsTheEngine() {
        QFETCH(QString, state);
        QFETCH(QString, view);
        if (state != u"none"_s)
            vault().setup_pin(u"1234"_s);
        if (state == u"locked"_s || state == u"store"_s)
            vault().lock();
        // Without the salt in the settings has_pin() is false, yet the store still holds a PIN.
        // The window must ask for that PIN and not offer set-up, which would look as if no notes
        // existed.
        if (state == u"store"_s) {
            QVERIFY(f_->settings.remove(u"vault_salt"_s));
            QVERIFY(!vault().has_pin());
        }
        open();
        QVERIFY(inView(qPrintable(view)));
        QCOMPARE(window_->property("geometryKey").toString(), u"VaultWindow"_s);
    }

    void setupChecksTheFields_data() {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("error");  // empty: accepted
        QTest::newRow("both empty") << QString() << QString() << text_of(u"vault.errors.pin_empty"_s);
        // The empty PIN is reported although the two fields also differ, so the check for
        // emptiness comes before the comparison.
        QTest::newRow("first empty") << QString() << u"1"_s << text_of(u"vault.errors.pin_empty"_s);
        QTest::newRow("different") << u"12"_s << u"13"_s << text_of(u"vault.errors.pin_mismatch"_s);
        QTest::newRow("one blank, kept as typed") << u" "_s << u" "_s << QString();
    }
    void setupChecksTheFields() {
        QFETCH(QString, pin);
        QFETCH(QString, confirm);
        QFETCH(QString, error);
        open();
        child<QLineEdit>(u"quarloVaultPin"_s)->setText(pin);
        child<QLineEdit>(u"quarloVaultPinConfirm"_s)->setText(confirm);
        child<QPushButton>(u"quarloVaultSetPin"_s)->click();
        QTRY_VERIFY(!vault().busy());
        if (!error.isEmpty()) {
            QCOMPARE(errorText(), error);
            QVERIFY(!vault().has_pin());
            return;
        }
        QVERIFY(inView("quarloVaultNotesView"));
        // Locking and unlocking again with the same text shows that the PIN was stored as typed.
        // For the row with one blank, a trimmed PIN would have been refused as empty.
        vault().lock();
        QVERIFY(vault().unlock(pin));
    }

    // A PIN stored behind the window's back (by another window, say) is never replaced.
    void setupErrorStaysInTheView() {
        // The window has to open first, while there is no PIN. With the salt and verifier already
        // in the store it would open in the unlock view and there would be no set-up to try.
        open();
        const QString salt = u"000102030405060708090a0b0c0d0e0f"_s;
        f_->db().set_app_metadata({{u"vault_salt"_s, salt}, {u"vault_verifier"_s, u"c786"_s}});
        child<QLineEdit>(u"quarloVaultPin"_s)->setText(u"new"_s);
        child<QLineEdit>(u"quarloVaultPinConfirm"_s)->setText(u"new"_s);
        child<QPushButton>(u"quarloVaultSetPin"_s)->click();
        QTRY_VERIFY(!vault().busy());
        QCOMPARE(errorText(), u"Vault is locked"_s);
        QVERIFY(inView("quarloVaultSetupView"));
        QCOMPARE(f_->setting(u"vault_salt"_s), salt);
        QCOMPARE(f_->setting(u"vault_verifier"_s), u"c786"_s);
    }

    void unlockCountsDownALockout() {
        vault().setup_pin(u"1234"_s);
        vault().lock();
        open();
        unlockWith(QString());  // an empty field is a failed attempt
        QCOMPARE(errorText(), text_of(u"vault.errors.incorrect_pin"_s, {{u"count"_s, 4}}));
        QCOMPARE(child<QLineEdit>(u"quarloVaultUnlockField"_s)->text(), QString());
        // The empty attempt left four of five. These four wrong PINs use them up, and the last one
        // starts the lockout of 30 seconds.
        for (int i = 0; i < 4; ++i)
            unlockWith(u"0000"_s);
        QCOMPARE(errorText(), text_of(u"vault.errors.locked_for"_s, {{u"seconds"_s, 30}}));

        // Two clocks are at work. The lockout counts on the fixture's clock, which moves only when
        // told to, so 30 less 1 gives 29; the label is refreshed in real time, hence the wait of
        // up to 2.5 seconds.
        f_->advance(1s);
        QTRY_COMPARE_WITH_TIMEOUT(errorText(), text_of(u"vault.errors.try_again_in"_s, {{u"seconds"_s, 29}}), 2500);
        unlockWith(u"1234"_s);  // during the lockout: not checked, not counted
        QCOMPARE(errorText(), text_of(u"vault.errors.try_again_in"_s, {{u"seconds"_s, 29}}));
        QCOMPARE(child<QLineEdit>(u"quarloVaultUnlockField"_s)->text(), QString());
        QVERIFY(!vault().is_unlocked());

        // With the 1 second before, this makes the full 30: the message goes, all five attempts
        // are back, and the right PIN is checked again.
        f_->advance(29s);
        QTRY_COMPARE_WITH_TIMEOUT(errorText(), QString(), 2500);
        QCOMPARE(vault().unlock_attempts_remaining(), 5);
        unlockWith(u"1234"_s);
        QVERIFY(inView("quarloVaultNotesView"));
    }

    // Tries typed while earlier ones are still worked out: each keeps its keys and is
    // counted in order, the fifth wrong one starts the lockout, and a right PIN queued
    // behind it is not checked. What is typed after the last Enter stays in the field.
    void triesTypedWhileTheKeyIsWorkedOutAllCount() {
        vault().setup_pin(u"1234"_s);
        vault().lock();
        open();
        auto* field = child<QLineEdit>(u"quarloVaultUnlockField"_s);
        QVERIFY(field);
        // Five wrong PINs use up the five attempts, and the right one comes sixth, behind the
        // lockout that the fifth starts.
        for (const QString& pin : {u"1111"_s, u"2222"_s, u"3333"_s, u"4444"_s, u"5555"_s,
                                   u"1234"_s}) {
            QTest::keyClicks(field, pin);
            QTest::keyClick(field, Qt::Key_Return);
            // Being busy right after each Return shows that the key press came back before the
            // result was known, so the next PIN really is typed during the work.
            QVERIFY(vault().busy());
        }
        QTest::keyClicks(field, u"12"_s);
        QTRY_VERIFY(!vault().busy());
        QVERIFY(!vault().is_unlocked());
        // The full time is still left, however long the queued attempts took, because nothing here
        // moves the fixture's clock.
        QCOMPARE(vault().lockout_remaining(), VaultManager::LOCKOUT_SECONDS);
        QCOMPARE(errorText(), text_of(u"vault.errors.locked_for"_s, {{u"seconds"_s, 30}}));
        QVERIFY(inView("quarloVaultUnlockView"));
        QCOMPARE(field->text(), u"12"_s);
    }

    // With the real rounds an unlock takes a good part of a second: the window goes on
    // meanwhile, the field keeps taking keys, and the notes show once the key is there;
    // closed before that, the window leaves the notes locked.
    void unlockRunsBesideTheInterface_data() {
        QTest::addColumn<bool>("close_early");
        QTest::newRow("waited for") << false;
        QTest::newRow("closed meanwhile") << true;
    }
    void unlockRunsBesideTheInterface() {
        QFETCH(bool, close_early);
        // A second engine over the same store and settings, with its default rounds in place of
        // the fixture's fast ones, so that the work lasts long enough to be seen. It is local to
        // the test, so the window must not outlive it.
        VaultManager real(f_->db(), f_->settings);
        real.setup_pin(u"2468"_s);
        real.lock();
        window_ = new VaultWindow(real, *notes_, f_->settings);
        window_->show();
        auto* field = child<QLineEdit>(u"quarloVaultUnlockField"_s);
        field->setText(u"2468"_s);
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(real.busy());
        QVERIFY(!real.is_unlocked());
        QVERIFY(field->isEnabled());
        bool turned = false;
        // The zero timer fires only when the event loop turns. It notes whether the engine was
        // still at work then, so turned stays false if the key was worked out with the loop
        // standing still.
        QTimer::singleShot(0, [&] { turned = real.busy(); });
        QTRY_VERIFY(turned);
        if (close_early)
            window_->close();
        // Also waited for after an early close: the attempt still runs to its end, and only then
        // can it be seen that its result did not unlock the notes.
        QTRY_VERIFY_WITH_TIMEOUT(!real.busy(), 10000);
        QCOMPARE(real.is_unlocked(), !close_early);
        if (!close_early)
            QVERIFY(inView("quarloVaultNotesView"));
        delete window_.data();  // before the engine it uses
    }

    // The fields of the add row show their whole hints at the size the window opens at.
    void theAddFieldsShowTheirWholeHints_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << u"en"_s;
        QTest::newRow("de") << u"de"_s;
        QTest::newRow("ar") << u"ar"_s;
        QTest::newRow("ja") << u"ja"_s;
    }
    void theAddFieldsShowTheirWholeHints() {
        QFETCH(QString, language);
        i18n::init(paths::locale_dir(), language);
        vault().setup_pin(u"1234"_s);
        open();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        for (const char* name : {"quarloVaultLabelField", "quarloVaultCategoryField", "quarloVaultSecretField"}) {
            auto* field = child<QLineEdit>(QString::fromLatin1(name));
            QVERIFY(field);
            // Works out the room the style leaves for text in the field as it is laid out now,
            // less the field's own text margins. This is why the window must have been exposed
            // first.
            QStyleOptionFrame option;
            option.initFrom(field);
            const QRect inner = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field)
                                    .marginsRemoved(field->textMargins());
            const int needed = field->fontMetrics().horizontalAdvance(field->placeholderText());
            // Four pixels of the inner width are held back: a hint 100 pixels wide passes with 104
            // inside and fails with 103. The message names the field and both widths, as the
            // result depends on language and font.
            QVERIFY2(inner.width() - 4 >= needed,
                     qPrintable(u"%1: %2 px for \"%3\", %4 needed"_s.arg(QString::fromLatin1(name))
                                    .arg(inner.width() - 4).arg(field->placeholderText()).arg(needed)));
        }
        i18n::init(paths::locale_dir(), u"en"_s);
    }

    // A card's label stands out in bold also in a face of one style (Japanese here), which
    // draws half-bold text regular.
    void cardLabelsAreBoldInEveryFace() {
        i18n::init(paths::locale_dir(), u"ja"_s);
        // A failed QCOMPARE returns from the test at once, so English is restored by a guard and
        // not by a last line that might not be reached.
        const auto restore = qScopeGuard([] { i18n::init(paths::locale_dir(), u"en"_s); });
        unlockedWithNotes({u"secret"_s});
        open();
        QTRY_COMPARE(cards().size(), 1);
        const QLabel* label = cards().first()->findChild<QLabel*>(u"quarloVaultCardLabel"_s);
        const QString family = styles::interface_font_family();
        // The first check ties the label to the weight the style helper gives for this family when
        // asked for half-bold; the second makes sure that this weight is above regular. The Add
        // button has to match the label.
        QCOMPARE(label->font().weight(), QFont::Weight(styles::drawn_weight(family, QFont::DemiBold)));
        QVERIFY(label->font().weight() > QFont::Normal);
        auto* add = child<QPushButton>(u"quarloVaultAdd"_s);
        QCOMPARE(add->font().weight(), label->font().weight());
    }

    void notesViewAddsAndSearches_data() {
        QTest::addColumn<bool>("search_content");
        QTest::newRow("labels and categories") << false;
        QTest::newRow("note texts as well") << true;
    }
    void notesViewAddsAndSearches() {
        QFETCH(bool, search_content);
        QVERIFY(f_->settings.set(u"vault_search_content_enabled"_s, search_content));
        vault().setup_pin(u"1234"_s);
        open();
        QVERIFY(emptyListShown());
        QCOMPARE(child<QLineEdit>(u"quarloVaultCategoryField"_s)->text(), text_of(u"vault.default_category"_s));

        // An empty secret is refused with a message beside the add row. The successful add that
        // follows must clear both that message and the label and secret fields.
        add(u"Bank"_s, u"Money"_s, QString());
        QCOMPARE(child<QLabel>(u"quarloVaultAddError"_s)->text(), text_of(u"vault.errors.secret_empty"_s));
        add(u"  Bank  "_s, u"Money"_s, u"iban DE00 1234"_s);
        QCOMPARE(child<QLabel>(u"quarloVaultAddError"_s)->text(), QString());
        QCOMPARE(child<QLineEdit>(u"quarloVaultSecretField"_s)->text(), QString());
        QCOMPARE(child<QLineEdit>(u"quarloVaultLabelField"_s)->text(), QString());
        f_->clock.advance_secs(1);
        // An empty label is listed under the "no label" text, and a category of blanks becomes the
        // default one. The clock was moved on before this, so this note stands above "Bank".
        add(QString(), u"   "_s, u"wifi password"_s);
        QCOMPARE(cardLabels(), (QStringList{text_of(u"vault.no_label"_s), u"Bank"_s}));
        QCOMPARE(cards()[0]->findChild<QLabel*>(u"quarloVaultCardCategory"_s)->text(),
                 text_of(u"vault.default_category"_s));

        auto* search = child<QLineEdit>(u"quarloVaultSearch"_s);
        // One search covers three rules: blanks around the words are dropped, case does not
        // matter, and the category is searched too, since "MONEY" finds the note labelled "Bank".
        search->setText(u"  MONEY "_s);
        QCOMPARE(cardLabels(), QStringList{u"Bank"_s});
        search->setText(u"bAnK"_s);
        QCOMPARE(cardLabels(), QStringList{u"Bank"_s});
        // "wifi" occurs only in the text of the second note, so it is found only when the setting
        // allows searching the contents. Otherwise no card is left and the empty-list label
        // appears.
        search->setText(u"WiFi"_s);
        QCOMPARE(cardLabels(), search_content ? QStringList{text_of(u"vault.no_label"_s)} : QStringList());
        QCOMPARE(emptyListShown(), !search_content);
    }

    void cardShowsTheNoteOnlyWhileHeld() {
        unlockedWithNotes({u"s3cr3t"_s});
        // A blank category typed into the window is replaced by the default, so an empty one can
        // only be put into the store directly. This comes before open(), which reads the list.
        f_->db().transaction([](SqliteConnection& c) { c.exec("UPDATE vault_items SET category = ''"); });
        open();
        QFrame* card = cards().value(0);
        QVERIFY(card);
        QCOMPARE(card->findChild<QLabel*>(u"quarloVaultCardCategory"_s)->text(), u"Personal"_s);
        auto* mask = card->findChild<QLabel*>(u"quarloVaultMask"_s);
        auto* show = card->findChild<QPushButton*>(u"quarloVaultShow"_s);
        QCOMPARE(mask->text(), BULLETS);
        QTest::mousePress(show, Qt::LeftButton);
        QCOMPARE(mask->text(), u"s3cr3t"_s);
        QTest::mouseRelease(show, Qt::LeftButton);
        QCOMPARE(mask->text(), BULLETS);
    }

    void copyIsSecretAndClearedAfterTheWindowCloses() {
        QVERIFY(f_->settings.update({{u"vault_clear_clipboard_enabled"_s, true},
                                     {u"vault_clear_clipboard_seconds"_s, 1}}));
        unlockedWithNotes({u"token-9"_s});
        open();
        cards().value(0)->findChild<QPushButton*>(u"quarloVaultCopy"_s)->click();
        QCOMPARE(clipboard_->content().value(u"text/plain"_s), QByteArray("token-9"));
        // The hint by which clipboard histories that follow the KDE convention know to leave a
        // password out. It must be put there together with the text.
        QCOMPARE(clipboard_->content().value(u"x-kde-passwordManagerHint"_s), QByteArray("secret"));
        QVERIFY(!f_->rows("SELECT last_used_at FROM vault_items").value(0).value(u"last_used_at"_s).toString().isEmpty());
        window_->close();
        QTRY_VERIFY(!window_);
        // The pending clear belongs to the NoteClipboard, not to the window, so it survives the
        // close. After the one second set above the clipboard is empty; the wait allows three.
        QCOMPARE(notes_->pending_clears(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(clipboard_->content().isEmpty(), 3000);
    }

    void deleteAsksFirst() {
        unlockedWithNotes({u"one"_s, u"two"_s});
        open();
        // click() returns only after the question has been answered, so the outcome can be checked
        // directly on the next lines. Cancelling must leave both cards.
        DialogScript no({cancel()});
        cards().value(0)->findChild<QPushButton*>(u"quarloVaultDelete"_s)->click();
        QVERIFY(no.done());
        QCOMPARE(no.seen, QStringList{text_of(u"vault.delete_confirm"_s)});
        QCOMPARE(cards().size(), 2);
        DialogScript yes({ok()});
        cards().value(0)->findChild<QPushButton*>(u"quarloVaultDelete"_s)->click();
        QCOMPARE(cardLabels(), QStringList{u"label of one"_s});
        QCOMPARE(f_->blobs().size(), 1);
    }

    void lockButtonDropsEveryNote() {
        unlockedWithNotes({u"visible secret"_s});
        open();
        // The button is pressed and not released, so the note stands in plain text when the vault
        // locks. Finding it first also shows that allLabelTexts() would catch it if it were still
        // there afterwards.
        QTest::mousePress(cards().value(0)->findChild<QPushButton*>(u"quarloVaultShow"_s), Qt::LeftButton);
        QVERIFY(allLabelTexts().contains(u"visible secret"_s));
        child<QPushButton>(u"quarloVaultLock"_s)->click();
        QVERIFY(!vault().is_unlocked());
        QVERIFY(inView("quarloVaultUnlockView"));
        QVERIFY(!allLabelTexts().contains(u"visible secret"_s));
        // Locking by the window's own button keeps it open at the unlock view, unlike a lock from
        // outside, which closes it.
        QVERIFY(window_->isVisible());
    }

    void autoLockAfterIdleTime_data() {
        QTest::addColumn<QVariant>("seconds");
        QTest::addColumn<bool>("locks");
        QTest::newRow("1 second") << QVariant(1) << true;
        QTest::newRow("immediately: no countdown") << QVariant(0) << false;
        QTest::newRow("empty counts as immediately") << QVariant(u""_s) << false;
        QTest::newRow("until close") << QVariant(-1) << false;
    }
    void autoLockAfterIdleTime() {
        QFETCH(QVariant, seconds);
        QFETCH(bool, locks);
        QVERIFY(f_->settings.set(u"vault_auto_lock_seconds"_s, seconds));
        unlockedWithNotes({u"a"_s});
        open();
        if (locks) {
            QTRY_VERIFY_WITH_TIMEOUT(inView("quarloVaultUnlockView"), 2500);
            QVERIFY(!vault().is_unlocked());
            return;
        }
        // Longer than the countdown of the "1 second" row, so a value wrongly taken as a short
        // time would have locked by now. For these rows closing the window is what locks.
        QTest::qWait(1300);
        QVERIFY(inView("quarloVaultNotesView"));
        QVERIFY(vault().is_unlocked());
        window_->close();
        QVERIFY(!vault().is_unlocked());
    }

    void activityRestartsTheCountdown() {
        QVERIFY(f_->settings.set(u"vault_auto_lock_seconds"_s, 2));
        unlockedWithNotes({u"a"_s});
        open();
        // Keys fall at about 0.8, 1.6 and 2.4 seconds and the click at 3.2, so by the check at 4.4
        // an untouched countdown of 2 seconds would have run out. The last key is then 2 seconds
        // back, so the mouse click has to count as activity too.
        for (int i = 0; i < 3; ++i) {
            QTest::qWait(800);
            QTest::keyClick(child<QLineEdit>(u"quarloVaultSearch"_s), Qt::Key_Shift);
        }
        QTest::qWait(800);
        QTest::mouseClick(cards().value(0)->findChild<QPushButton*>(u"quarloVaultShow"_s), Qt::LeftButton);
        QTest::qWait(1200);
        QVERIFY(inView("quarloVaultNotesView"));
        QTRY_VERIFY_WITH_TIMEOUT(inView("quarloVaultUnlockView"), 2500);
    }

    void closingLocksAndDeletesTheWindow() {
        unlockedWithNotes({u"a"_s});
        open();
        // The vault is locked as soon as the key press returns, while the window itself is deleted
        // later from the event loop, hence the wait. A new window then asks for the PIN.
        QTest::keyClick(window_, Qt::Key_Escape);
        QVERIFY(!vault().is_unlocked());
        QTRY_VERIFY(!window_);
        open();
        QVERIFY(inView("quarloVaultUnlockView"));
    }

    // The session lock: the window goes, with any question still open over it.
    void aForeignLockClosesTheWindow() {
        unlockedWithNotes({u"kept"_s});
        open();
        // The action locks the vault and leaves the question open. The click below can return only
        // if the window's reaction to the lock ends the dialog as well.
        DialogScript lockMeanwhile({[this](QDialog*) { vault().lock(); }});
        cards().value(0)->findChild<QPushButton*>(u"quarloVaultDelete"_s)->click();
        QVERIFY(lockMeanwhile.done());
        QTRY_VERIFY(!window_);
        // The question went away without a yes, so the note must still be in the store.
        QCOMPARE(f_->blobs().size(), 1);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // A store that fails shows a sentence for the user, never SQLite's words; the fields and
    // the PIN stay as they were.
    void storeFailuresShowASentence_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("adding a note") << u"add"_s;
        QTest::newRow("listing the notes") << u"list"_s;
        QTest::newRow("deleting a note") << u"delete"_s;
        QTest::newRow("changing the PIN") << u"change"_s;
    }
    void storeFailuresShowASentence() {
        QFETCH(QString, action);
        unlockedWithNotes({u"kept"_s});
        open();
        const auto addError = [this] { return child<QLabel>(u"quarloVaultAddError"_s)->text(); };
        QString shown;
        // Has to be registered before the failure happens. It takes one matching warning out of
        // the log and fails the test if none comes, so it also checks that the failure is logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u" failed: "_s));
        if (action == u"change"_s) {
            // The commit after every write of the new PIN fails.
            f_->db().transaction([](SqliteConnection& c) {
                // Each write to app_metadata adds a row pointing at note -1, which does not exist.
                // Because the reference is deferred, the statements themselves succeed and only
                // the commit fails, so the change of PIN has to be undone as a whole.
                c.exec(
                    "CREATE TABLE commit_breaker (vault_id INTEGER REFERENCES vault_items(id) "
                    "DEFERRABLE INITIALLY DEFERRED);"
                    "CREATE TRIGGER break_on_insert AFTER INSERT ON app_metadata "
                    "BEGIN INSERT INTO commit_breaker VALUES (-1); END;"
                    "CREATE TRIGGER break_on_update AFTER UPDATE ON app_metadata "
                    "BEGIN INSERT INTO commit_breaker VALUES (-1); END;");
            });
            DialogScript script(
                {type_and_ok(u"1234"_s), type_and_ok(u"5678"_s), type_and_ok(u"5678"_s), ok()});
            child<QPushButton>(u"quarloVaultChangePin"_s)->click();
            QTRY_VERIFY(script.done());
            QTRY_VERIFY(!vault().busy());
            shown = script.seen.last();
            // The old PIN must still hold, as the writes of the new one were rolled back.
            QVERIFY(vault().verify_pin(u"1234"_s));
        } else {
            // Without the table, every later statement on the notes fails. The window is already
            // open, so its cards are still there to be clicked.
            f_->db().transaction([](SqliteConnection& c) { c.exec("DROP TABLE vault_items"); });
            if (action == u"add"_s) {
                add(u"l"_s, u"c"_s, u"secret"_s);
                QCOMPARE(child<QLineEdit>(u"quarloVaultSecretField"_s)->text(), u"secret"_s);
            } else if (action == u"list"_s) {
                child<QLineEdit>(u"quarloVaultSearch"_s)->setText(u"k"_s);
            } else {
                // One ignoreMessage covers one warning, and deleting logs two, so a second is
                // registered here.
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u" failed: "_s));
                DialogScript yes({ok()});
                cards().value(0)->findChild<QPushButton*>(u"quarloVaultDelete"_s)->click();
                QVERIFY(yes.done());
            }
            shown = addError();
        }
        QCOMPARE(shown, text_of(u"errors.store_failed"_s));
        QVERIFY2(raw_failure_words(shown).isEmpty(), qPrintable(shown));
    }

    // A note that no longer opens is listed with its label and a Delete button, never with
    // anything of its content.
    void damagedNotesAreListedWithDelete() {
        unlockedWithNotes({u"readable"_s});
        const qint64 flipped = addDamaged(u"bank"_s, false);
        // Cut short and without a label. It is added last, so it comes first in the list, under
        // the "no label" text.
        addDamaged(QString(), true);
        open();
        QCOMPARE(cardLabels(),
                 (QStringList{text_of(u"vault.no_label"_s), u"bank"_s, u"label of readable"_s}));
        for (const QString& label : {text_of(u"vault.no_label"_s), u"bank"_s}) {
            QFrame* card = cardLabelled(label);
            QCOMPARE(card->findChild<QLabel*>(u"quarloVaultDamaged"_s)->text(),
                     text_of(u"vault.note_damaged"_s));
            // The widgets must not exist at all. Looking only at whether they are visible would
            // let a hidden Show or Copy button pass.
            QVERIFY(!card->findChild<QPushButton*>(u"quarloVaultShow"_s));
            QVERIFY(!card->findChild<QPushButton*>(u"quarloVaultCopy"_s));
            QVERIFY(!card->findChild<QLabel*>(u"quarloVaultMask"_s));
        }
        QVERIFY(!cardLabelled(u"label of readable"_s)->findChild<QLabel*>(u"quarloVaultDamaged"_s));
        QVERIFY(!allLabelTexts().join(u'\n').contains(u"damaged secret"_s));

        DialogScript yes({ok()});
        cardLabelled(u"bank"_s)->findChild<QPushButton*>(u"quarloVaultDelete"_s)->click();
        QVERIFY(yes.done());
        QCOMPARE(cardLabels(), (QStringList{text_of(u"vault.no_label"_s), u"label of readable"_s}));
        QVERIFY(!f_->blobs().contains(flipped));
    }

    // With notes that do not open, the PIN change says how many and asks what becomes of
    // them before the new PIN is asked for; every readable note moves to the new PIN.
    void changePinAsksAboutDamagedNotes_data() {
        QTest::addColumn<QString>("answer");  // the question's button
        QTest::addColumn<QString>("pin");     // the PIN in force afterwards
        QTest::addColumn<QStringList>("damaged");
        const QStringList both{text_of(u"vault.no_label"_s), u"bank"_s};
        QTest::newRow("kept") << u"quarloVaultKeepDamaged"_s << u"5678"_s << both;
        QTest::newRow("deleted") << u"quarloVaultDeleteDamaged"_s << u"5678"_s << QStringList();
        QTest::newRow("cancelled") << u"quarloVaultCancelChange"_s << u"1234"_s << both;
    }
    void changePinAsksAboutDamagedNotes() {
        QFETCH(QString, answer);
        QFETCH(QString, pin);
        QFETCH(QStringList, damaged);
        unlockedWithNotes({u"first"_s, u"second"_s});
        addDamaged(u"bank"_s, false);
        addDamaged(QString(), true);
        open();
        const bool cancelled = answer == u"quarloVaultCancelChange"_s;
        // The answers follow the dialogs: current PIN, the question about damaged notes, the new
        // PIN twice, then the closing message. Cancelling at the question ends it there, so only
        // two are queued.
        std::deque<DialogAction> actions{type_and_ok(u"1234"_s), press(answer)};
        if (!cancelled) {
            actions.push_back(type_and_ok(u"5678"_s));
            actions.push_back(type_and_ok(u"5678"_s));
            actions.push_back(ok());
        }
        DialogScript script(std::move(actions));
        child<QPushButton>(u"quarloVaultChangePin"_s)->click();
        QTRY_VERIFY(script.done());
        QTRY_VERIFY(!vault().busy());
        // Index 1 is the second dialog, the question itself. It must count both damaged notes, the
        // flipped one and the one cut short.
        QCOMPARE(script.seen.at(1), text_of(u"vault.damaged_question"_s, {{u"count"_s, 2}}));
        if (!cancelled)
            QCOMPARE(script.seen.last(), text_of(u"vault.pin_changed"_s));
        QStringList listed;
        for (QFrame* card : cards()) {
            if (card->findChild<QLabel*>(u"quarloVaultDamaged"_s))
                listed << card->findChild<QLabel*>(u"quarloVaultCardLabel"_s)->text();
        }
        QCOMPARE(listed, damaged);

        // The window refers to the engine that restart() replaces, so it has to go first.
        // Unlocking afterwards relies on what was stored and not on a key left in memory.
        delete window_.data();
        VaultManager& restarted = f_->restart();
        QVERIFY(restarted.unlock(pin));
        QStringList readable;
        for (const LockedNote& note : restarted.get_items()) {
            if (!note.damaged)
                readable << note.plaintext;
        }
        // Both intact notes open under the PIN in force, newest first, whether or not the damaged
        // ones were kept.
        QCOMPARE(readable, (QStringList{u"second"_s, u"first"_s}));
    }

    void pasteFillsTheSecretField() {
        unlockedWithNotes({});
        open();
        child<QPushButton>(u"quarloVaultPaste"_s)->click();
        QTRY_COMPARE(child<QLabel>(u"quarloVaultAddError"_s)->text(), text_of(u"vault.errors.clipboard_empty"_s));
        // The check mark is several bytes in UTF-8, so the comparison also shows that the
        // clipboard's bytes are decoded as UTF-8.
        clipboard_->set_content({{u"text/plain"_s, QByteArray("pasted ✓")}});
        child<QPushButton>(u"quarloVaultPaste"_s)->click();
        QTRY_COMPARE(child<QLineEdit>(u"quarloVaultSecretField"_s)->text(), u"pasted ✓"_s);
        QCOMPARE(child<QLabel>(u"quarloVaultAddError"_s)->text(), QString());
        QVERIFY(f_->blobs().isEmpty());  // nothing is added until Add
    }

    void changePinThroughItsPrompts_data() {
        QTest::addColumn<QStringList>("answers");  // empty entry: cancel
        QTest::addColumn<QString>("message");      // empty: no message
        QTest::addColumn<QString>("pin");          // the PIN in force afterwards
        QTest::newRow("changed") << QStringList{u"1234"_s, u"5678"_s, u"5678"_s}
                                 << text_of(u"vault.pin_changed"_s) << u"5678"_s;
        // A wrong current PIN is reported straight after the first prompt, so the script has one
        // entry and the message. A wrong confirmation is noticed only after the third.
        QTest::newRow("wrong current PIN") << QStringList{u"9999"_s}
                                           << text_of(u"vault.errors.current_pin_incorrect"_s) << u"1234"_s;
        QTest::newRow("confirmation differs") << QStringList{u"1234"_s, u"5678"_s, u"5679"_s}
                                              << text_of(u"vault.errors.pin_mismatch"_s) << u"1234"_s;
        QTest::newRow("cancelled") << QStringList{u"1234"_s, QString()} << QString() << u"1234"_s;
    }
    void changePinThroughItsPrompts() {
        QFETCH(QStringList, answers);
        QFETCH(QString, message);
        QFETCH(QString, pin);
        unlockedWithNotes({u"note"_s});
        open();
        std::deque<DialogAction> actions;
        // Turns the row into dialog answers, an empty entry standing for Cancel. A row with a
        // message needs one more OK to close it: "changed" makes four actions, "cancelled" two.
        for (const QString& answer : answers)
            actions.push_back(answer.isEmpty() ? cancel() : type_and_ok(answer));
        if (!message.isEmpty())
            actions.push_back(ok());
        DialogScript script(std::move(actions));
        child<QPushButton>(u"quarloVaultChangePin"_s)->click();
        QTRY_VERIFY(script.done());
        QTRY_VERIFY(!vault().busy());
        if (!message.isEmpty())
            QCOMPARE(script.seen.last(), message);
        QVERIFY(inView("quarloVaultNotesView"));
        delete window_.data();
        VaultManager& restarted = f_->restart();
        QVERIFY(restarted.unlock(pin));
        // The note is still there under the PIN in force, whichever way the prompts ended.
        QCOMPARE(restarted.get_items().size(), 1);
    }
};

}  // namespace test_vault_window

QUARLO_TEST_MAIN(test_vault_window::TestVaultWindow)
#include "test_vault_window.moc"
