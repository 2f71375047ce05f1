/*
 * Draws a strip with a text and a resume button, and sets both its text and its visibility from
 * the stored pause state. It starts hidden and changes only through refresh(); nothing here
 * watches the clock, so the owner has to call that again for a pause that ran out to disappear.
 */
#include "ui/panel/pause_banner.h"

#include "core/capture/capture_pause.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "utils/bidi_text.h"
#include "utils/translator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

PauseBanner::PauseBanner(ConfigManager& settings, const Clock& clock, QWidget* parent)
    : QFrame(parent), settings_(settings), clock_(clock) {
    setObjectName(u"pauseBanner"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(uR"(
QFrame#pauseBanner { background: rgba(255, 193, 7, 31); border: none; border-bottom: 1px solid rgba(255, 193, 7, 89); }
QLabel#pauseText { color: %1; font-size: 11px; background: transparent; }
)"_s.arg(palette::TEXT));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 10, 6);
    row->setSpacing(8);
    label_ = new QLabel(this);
    label_->setObjectName(u"pauseText"_s);
    label_->setWordWrap(true);
    row->addWidget(label_, 1);
    auto* resume = new QPushButton(i18n::get(u"tray.resume_monitoring"_s), this);
    resume->setObjectName(u"pauseResume"_s);
    resume->setStyleSheet(styles::btn_ghost());
    resume->setFixedHeight(24);
    resume->setCursor(Qt::PointingHandCursor);
    row->addWidget(resume, 0, Qt::AlignVCenter);
    connect(resume, &QPushButton::clicked, this, &PauseBanner::resume);
    hide();
}

void PauseBanner::refresh() {
    const PauseState state = get_pause_state(settings_, clock_);
    // While capture runs the label keeps its last text, which text() still returns from the hidden
    // banner.
    if (state.paused) {
        const QString until = format_pause_until_local(state.until);
        // An empty time means there is no end to name, so the plain label is used.
        label_->setText(until.isEmpty()
                            ? i18n::get(u"main.pause_label"_s)
                            : i18n::get(u"main.pause_until"_s, {{u"time"_s, ltr_run(until)}}));
    }
    setVisible(state.paused);
}

QString PauseBanner::text() const {
    return label_->text();
}

void PauseBanner::resume() {
    resume_clipboard(settings_);
    // Reads the state back instead of just hiding, so the banner stays up if capture is still
    // paused.
    refresh();
    Q_EMIT resumed();
}

}  // namespace quarlo
