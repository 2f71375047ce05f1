#pragma once
// The Supporters page: the list of supporters, downloaded on its own thread when the page is
// first built and on Refresh.

#include "core/updates/supporters.h"
#include "ui/settings/settings_page.h"

#include <QPointer>

#include <memory>

class QLabel;
class QPushButton;
class QThread;

namespace quarlo {

class FetchAbort;

class SupportersPage : public SettingsPage {
    Q_OBJECT

public:
    explicit SupportersPage(SettingsPageContext& context);
    /// Ends a running download (see shutdown).
    ~SupportersPage() override;

    QWidget* build() override;
    /// Building starts a download.
    bool search_may_build() const override { return false; }
    /// Ends a running download, joining its thread; no download starts after it.
    void shutdown();

Q_SIGNALS:
    /// The download's result, from its thread to the page.
    void supporters_loaded(const quarlo::SupportersResult& result);

private:
    void refresh_supporters();
    void apply_supporters_result(const quarlo::SupportersResult& result);
    void join_supporters_fetch();

    QPointer<QLabel> supporters_status_;
    QPointer<QWidget> supporters_list_;
    QPointer<QPushButton> supporters_refresh_;
    std::shared_ptr<FetchAbort> supporters_abort_;
    std::unique_ptr<QThread> supporters_thread_;
};

}  // namespace quarlo
