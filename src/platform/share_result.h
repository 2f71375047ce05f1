#pragma once

#include <QString>

namespace quarlo {

/// The outcome of showing the share sheet.
struct ShareResult {
    bool ok = false;
    /// How the sheet was shown ("native_share_bridge", "data_transfer_manager"); empty when
    /// not ok.
    QString method;
    /// "package_identity_required", "file_not_found", "share_unavailable",
    /// "share_prepare_failed" or "hresult_0x" and 8 hexadecimal digits; empty when ok.
    QString error;

    static ShareResult shown(const QString& method) { return {true, method, {}}; }
    static ShareResult failed(const QString& error) { return {false, {}, error}; }
};

}  // namespace quarlo
