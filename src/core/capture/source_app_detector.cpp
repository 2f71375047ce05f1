#include "core/capture/source_app_detector.h"

#include "core/store/record_keys.h"

#include <QCoreApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

Q_LOGGING_CATEGORY(lcSource, "source_app")

namespace quarlo {
namespace {

const QHash<QString, QString>& process_map() {
    static const QHash<QString, QString> map = {
        {QStringLiteral("chrome.exe"), QStringLiteral("Google Chrome")},
        {QStringLiteral("msedge.exe"), QStringLiteral("Microsoft Edge")},
        {QStringLiteral("firefox.exe"), QStringLiteral("Firefox")},
        {QStringLiteral("brave.exe"), QStringLiteral("Brave")},
        {QStringLiteral("opera.exe"), QStringLiteral("Opera")},
        {QStringLiteral("vivaldi.exe"), QStringLiteral("Vivaldi")},
        {QStringLiteral("safari.exe"), QStringLiteral("Safari")},
        {QStringLiteral("iexplore.exe"), QStringLiteral("Internet Explorer")},
        {QStringLiteral("notepad.exe"), QStringLiteral("Notepad")},
        {QStringLiteral("notepad++.exe"), QStringLiteral("Notepad++")},
        {QStringLiteral("code.exe"), QStringLiteral("VS Code")},
        {QStringLiteral("devenv.exe"), QStringLiteral("Visual Studio")},
        {QStringLiteral("pycharm64.exe"), QStringLiteral("PyCharm")},
        {QStringLiteral("idea64.exe"), QStringLiteral("IntelliJ IDEA")},
        {QStringLiteral("sublime_text.exe"), QStringLiteral("Sublime Text")},
        {QStringLiteral("atom.exe"), QStringLiteral("Atom")},
        {QStringLiteral("wordpad.exe"), QStringLiteral("WordPad")},
        {QStringLiteral("onenote.exe"), QStringLiteral("OneNote")},
        {QStringLiteral("outlook.exe"), QStringLiteral("Outlook")},
        {QStringLiteral("thunderbird.exe"), QStringLiteral("Thunderbird")},
        {QStringLiteral("slack.exe"), QStringLiteral("Slack")},
        {QStringLiteral("discord.exe"), QStringLiteral("Discord")},
        {QStringLiteral("teams.exe"), QStringLiteral("Microsoft Teams")},
        {QStringLiteral("telegram.exe"), QStringLiteral("Telegram")},
        {QStringLiteral("whatsapp.exe"), QStringLiteral("WhatsApp")},
        {QStringLiteral("explorer.exe"), QStringLiteral("File Explorer")},
        {QStringLiteral("cmd.exe"), QStringLiteral("Command Prompt")},
        {QStringLiteral("powershell.exe"), QStringLiteral("PowerShell")},
        {QStringLiteral("wt.exe"), QStringLiteral("Windows Terminal")},
        {QStringLiteral("windowsterminal.exe"), QStringLiteral("Windows Terminal")},
        {QStringLiteral("mspaint.exe"), QStringLiteral("Paint")},
        {QStringLiteral("photoshop.exe"), QStringLiteral("Photoshop")},
        {QStringLiteral("figma.exe"), QStringLiteral("Figma")},
        {QStringLiteral("winword.exe"), QStringLiteral("Microsoft Word")},
        {QStringLiteral("excel.exe"), QStringLiteral("Microsoft Excel")},
        {QStringLiteral("powerpnt.exe"), QStringLiteral("Microsoft PowerPoint")},
    };
    return map;
}

const QSet<QString> BROWSERS = {QStringLiteral("chrome.exe"), QStringLiteral("msedge.exe"),
                                QStringLiteral("firefox.exe"), QStringLiteral("brave.exe"),
                                QStringLiteral("opera.exe"), QStringLiteral("vivaldi.exe")};

// Program files here carry no ".exe"; the table's names are matched with it added.
QString map_key(const QString& exe) {
    if (process_map().contains(exe) || exe.endsWith(QStringLiteral(".exe")))
        return exe;
    return exe + QStringLiteral(".exe");
}

const QRegularExpression& browser_suffix() {
    static const QRegularExpression re(
        QStringLiteral("\\s*[-\u2014|]\\s*(?:Google Chrome|Mozilla Firefox|Microsoft Edge|Brave|"
                       "Opera|Vivaldi|Safari|Internet Explorer)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

QString after_last_dash(const QString& title) {
    const qsizetype at = title.lastIndexOf(QStringLiteral(" - "));
    return (at >= 0 ? title.mid(at + 3) : title).trimmed().left(40);
}

QString name_from_title(const QString& title) {
    QStringList parts;
    for (const QString& part : QString(title).replace(QChar(0x2014), QLatin1Char('-')).split(QLatin1Char('-'))) {
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    }
    return parts.isEmpty() ? record::UNKNOWN_SOURCE_APP : parts.last().left(40);
}

}  // namespace

SourceAppDetector::SourceAppDetector(ForegroundWindow& windows, std::optional<qint64> own_process)
    : windows_(windows), own_process_(own_process) {}

qint64 SourceAppDetector::current_process() {
    return QCoreApplication::applicationPid();
}

// Copies made while a window of ours (the panel, a reminder, the settings) is in front come
// from another program: naming ours would mislabel them.
std::optional<WindowId> SourceAppDetector::outside_window() {
    const std::optional<WindowId> window = windows_.active_window();
    if (window && own_process_ && windows_.window_process_id(*window) == own_process_)
        return std::nullopt;
    return window;
}

QString SourceAppDetector::friendly_name(const QString& exe) {
    return process_map().value(map_key(exe));
}

bool SourceAppDetector::is_browser(const QString& exe) {
    return BROWSERS.contains(map_key(exe));
}

QString SourceAppDetector::site_from_browser_title(const QString& title) {
    if (title.isEmpty())
        return {};
    const QString rest = QString(title).remove(browser_suffix()).trimmed();
    if (rest.isEmpty())
        return {};
    if (rest.startsWith(QStringLiteral("http://")) || rest.startsWith(QStringLiteral("https://"))) {
        QString host = QUrl(rest).host();
        if (host.startsWith(QStringLiteral("www.")))
            host = host.mid(4);
        return host.isEmpty() ? rest.left(50) : host;
    }
    return rest.left(50);
}

QString SourceAppDetector::clean_process_name(const QString& exe) {
    QString name = exe;
    if (name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    if (name.isEmpty())
        return record::UNKNOWN_SOURCE_APP;
    return name.left(1).toUpper() + name.mid(1).toLower();
}

bool SourceAppDetector::process_info_available() {
    std::call_once(process_info_checked_, [this] {
        process_info_ = windows_.process_info_available();
        if (!process_info_)
            qCWarning(lcSource, "Process information is unavailable; source application "
                                "detection by process is disabled.");
    });
    return process_info_;
}

ActiveAppDetails SourceAppDetector::get_active_app_details() {
    const std::optional<WindowId> window = outside_window();
    const std::optional<QString> title = window ? windows_.window_title(*window) : std::nullopt;
    if (!window || !title)
        return {record::UNKNOWN_SOURCE_APP, {}, {}};
    ActiveAppDetails details{{}, *title, {}};
    if (process_info_available()) {
        const std::optional<qint64> pid = windows_.window_process_id(*window);
        const std::optional<QString> file = pid ? windows_.process_file_name(*pid) : std::nullopt;
        if (file) {
            details.exe = file->toLower();
            if (const QString known = friendly_name(details.exe); !known.isEmpty())
                details.source_app = known;
            else if (!title->isEmpty())
                details.source_app = after_last_dash(*title);
            else
                details.source_app = clean_process_name(details.exe);
        } else {
            details.source_app = get_active_app_name();
        }
    } else {
        details.source_app = get_active_app_name();
    }
    if (details.source_app.isEmpty())
        details.source_app = record::UNKNOWN_SOURCE_APP;
    return details;
}

QString SourceAppDetector::get_active_app_name() {
    const std::optional<WindowId> window = outside_window();
    const std::optional<QString> title = window ? windows_.window_title(*window) : std::nullopt;
    if (!window || !title)
        return record::UNKNOWN_SOURCE_APP;
    if (process_info_available()) {
        const std::optional<qint64> pid = windows_.window_process_id(*window);
        const std::optional<QString> file = pid ? windows_.process_file_name(*pid) : std::nullopt;
        if (file) {
            const QString exe = file->toLower();
            if (is_browser(exe)) {
                const QString site = site_from_browser_title(*title);
                return site.isEmpty() ? friendly_name(exe) : site;
            }
            if (const QString known = friendly_name(exe); !known.isEmpty())
                return known;
            if (!title->isEmpty()) {
                const QString tail = after_last_dash(*title);
                return tail.isEmpty() ? clean_process_name(exe) : tail;
            }
            return clean_process_name(exe);
        }
        qCDebug(lcSource, "Process lookup failed for the foreground window.");
    }
    return name_from_title(*title);
}

}  // namespace quarlo
