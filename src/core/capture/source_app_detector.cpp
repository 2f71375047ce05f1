/*
 * Works out which program a clipboard copy came from and gives its name, window title and
 * lower-cased program file. The clipboard's owner is asked first; only when it cannot be told does
 * the window in front decide, and a window of our own there counts as none. Names come from two
 * fixed tables, then from the window class, the title or the file name, in an order that depends
 * on the path taken. Whether processes can be looked up at all is found out once and remembered,
 * and without it the foreground path names programs by title alone.
 */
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

// The keys are lower case and end in ".exe", and the lookup is exact: callers lower-case the name
// first, and map_key adds a missing ending.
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

// Asked only for names that linux_programs() does not hold; for those it holds, the flag in its
// entry decides.
const QSet<QString> BROWSERS = {QStringLiteral("chrome.exe"), QStringLiteral("msedge.exe"),
                                QStringLiteral("firefox.exe"), QStringLiteral("brave.exe"),
                                QStringLiteral("opera.exe"), QStringLiteral("vivaldi.exe")};

// The browser flag makes get_active_app_name show the site from the window title in place of the
// program's name.
struct LinuxProgram {
    QString name;
    bool browser = false;
};

// Debian's executables and the classes (WM_CLASS) their windows carry, lower-cased, to the
// program's name; names shared with the table above are spelt alike, so that the excluded
// applications users keep match on either system.
const QHash<QString, LinuxProgram>& linux_programs() {
    static const QHash<QString, LinuxProgram> table = [] {
        QHash<QString, LinuxProgram> t;
        // Gives several keys the same name and flag. A key added twice keeps the later entry,
        // because insert replaces, so a new line can silently take over an older one. Keys must be
        // lower case, as lookups are made with lower-cased names.
        const auto add = [&t](std::initializer_list<const char*> keys, const char* name,
                              bool browser = false) {
            for (const char* key : keys)
                t.insert(QString::fromLatin1(key), {QString::fromUtf8(name), browser});
        };
        add({"firefox-esr", "firefox", "firefox-bin"}, "Firefox", true);
        add({"chromium", "chromium-browser"}, "Chromium", true);
        add({"chrome", "google-chrome", "google-chrome-stable"}, "Google Chrome", true);
        add({"msedge", "microsoft-edge", "microsoft-edge-stable"}, "Microsoft Edge", true);
        add({"brave", "brave-browser"}, "Brave", true);
        add({"opera"}, "Opera", true);
        add({"vivaldi", "vivaldi-bin", "vivaldi-stable"}, "Vivaldi", true);
        add({"epiphany", "org.gnome.epiphany"}, "Epiphany", true);
        add({"falkon"}, "Falkon", true);
        add({"konqueror"}, "Konqueror", true);
        // From here on the flag keeps its default of false, so a browser added below needs an
        // explicit true.
        add({"code", "code-oss"}, "VS Code");
        add({"codium", "vscodium"}, "VSCodium");
        add({"sublime_text"}, "Sublime Text");
        add({"gnome-terminal-server", "gnome-terminal"}, "GNOME Terminal");
        add({"konsole"}, "Konsole");
        add({"xfce4-terminal"}, "Xfce Terminal");
        add({"lxterminal"}, "LXTerminal");
        add({"qterminal"}, "QTerminal");
        add({"xterm", "uxterm"}, "XTerm");
        add({"urxvt", "rxvt-unicode", "rxvt"}, "URxvt");
        add({"tilix"}, "Tilix");
        add({"terminator"}, "Terminator");
        add({"alacritty"}, "Alacritty");
        add({"kitty"}, "kitty");
        add({"soffice.bin", "soffice", "libreoffice"}, "LibreOffice");
        add({"thunar"}, "Thunar");
        add({"pcmanfm"}, "PCManFM");
        add({"pcmanfm-qt"}, "PCManFM-Qt");
        add({"nautilus", "org.gnome.nautilus"}, "Nautilus");
        add({"nemo"}, "Nemo");
        add({"caja"}, "Caja");
        add({"dolphin"}, "Dolphin");
        add({"keepassxc"}, "KeePassXC");
        add({"mousepad"}, "Mousepad");
        add({"gedit", "org.gnome.gedit"}, "gedit");
        add({"gnome-text-editor", "org.gnome.texteditor"}, "Text Editor");
        add({"kate"}, "Kate");
        add({"kwrite"}, "KWrite");
        add({"geany"}, "Geany");
        add({"pluma"}, "Pluma");
        add({"featherpad"}, "FeatherPad");
        add({"emacs"}, "Emacs");
        add({"gvim"}, "GVim");
        add({"idle"}, "IDLE");
        add({"thunderbird"}, "Thunderbird");
        add({"evolution"}, "Evolution");
        add({"slack"}, "Slack");
        add({"discord"}, "Discord");
        add({"telegram-desktop", "telegramdesktop"}, "Telegram");
        add({"signal-desktop"}, "Signal");
        add({"teams", "teams-for-linux"}, "Microsoft Teams");
        add({"gimp", "gimp-2.10"}, "GIMP");
        add({"inkscape"}, "Inkscape");
        add({"krita"}, "Krita");
        add({"eog"}, "Eye of GNOME");
        add({"ristretto"}, "Ristretto");
        add({"gpicview"}, "GPicView");
        add({"evince"}, "Evince");
        add({"okular"}, "Okular");
        return t;
    }();
    return table;
}

// Interpreters, runtimes and tunnels run programs of every kind: their window class names the
// program better than their file does.
bool runs_other_programs(const QString& exe) {
    // The anchors make the whole name count: "python3.11" and "wine64-preloader" match, while
    // "bashtop" does not. The pattern has no case option, so the name must already be lower case.
    static const QRegularExpression re(QStringLiteral(
        "^(?:python[0-9.]*|perl[0-9.]*|ruby[0-9.]*|java|node(?:js)?|electron[0-9]*|mono|gjs|"
        "wish[0-9.]*|tclsh[0-9.]*|ssh|wine(?:64)?(?:-preloader)?|bash|sh|dash)$"));
    return re.match(exe).hasMatch();
}

// Program files here carry no ".exe"; the table's names are matched with it added.
QString map_key(const QString& exe) {
    // "notepad" becomes "notepad.exe", while "notepad.exe" stays as it is. An unknown name gets
    // the ending too and then simply finds nothing in the table.
    if (process_map().contains(exe) || exe.endsWith(QStringLiteral(".exe")))
        return exe;
    return exe + QStringLiteral(".exe");
}

const QRegularExpression& browser_suffix() {
    // A separator before the browser's name is required and the match must reach the end of the
    // title. So a browser name in the middle stays, and so does a title that consists of the
    // browser's name alone. The Unicode option lets \s match no-break spaces as well.
    static const QRegularExpression re(
        QStringLiteral("\\s*[-\u2014|]\\s*(?:Google Chrome|Chromium|Mozilla Firefox|Microsoft Edge|Brave|"
                       "Opera|Vivaldi|Safari|Internet Explorer)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

QString after_last_dash(const QString& title) {
    // Only a dash with a space on both sides separates, so a hyphenated word stays whole: "e-mail
    // - draft - Editor" gives "Editor", and a title without such a dash is used in full. The
    // result is empty when nothing but spaces follows the last separator, which callers have to
    // handle.
    const qsizetype at = title.lastIndexOf(QStringLiteral(" - "));
    return (at >= 0 ? title.mid(at + 3) : title).trimmed().left(40);
}

QString name_from_title(const QString& title) {
    QStringList parts;
    // Unlike after_last_dash, this splits at every hyphen, spaced or not, and treats the long dash
    // alike; "Report - " gives "Report" because blank parts are dropped. The list owns its
    // strings, so the loop does not depend on the temporary title copy it was split from.
    for (const QString& part : QString(title).replace(QChar(0x2014), QLatin1Char('-')).split(QLatin1Char('-'))) {
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    }
    return parts.isEmpty() ? record::UNKNOWN_SOURCE_APP : parts.last().left(40);
}

// The name the tables give the program of file `exe` with windows of class `classes`: the
// file first, unless it only runs the program, then the class (a Windows program under Wine
// has its file name as class).
QString known_program(const QString& exe, const QStringList& classes) {
    // For "python3" with the class "Idle" the file is passed over, and the class, lower-cased to
    // "idle", finds the entry.
    if (!exe.isEmpty() && !runs_other_programs(exe)) {
        if (const QString known = SourceAppDetector::friendly_name(exe); !known.isEmpty())
            return known;
    }
    // Walked from the last entry, the same one name_of_program shows for an unknown program, to
    // the first. The classes are lower-cased here because the table keys are.
    for (auto it = classes.crbegin(); it != classes.crend(); ++it) {
        if (const QString known = SourceAppDetector::friendly_name(it->toLower()); !known.isEmpty())
            return known;
    }
    return {};
}

// An unknown program is named by its class, the name it gives itself, else by its file.
QString name_of_program(const QString& exe, const QStringList& classes) {
    if (const QString known = known_program(exe, classes); !known.isEmpty())
        return known;
    // The class keeps the spelling the program gave it, cut to 40 characters. The result is empty
    // only when there is neither a class nor a file.
    if (!classes.isEmpty())
        return classes.last().left(40);
    return exe.isEmpty() ? QString() : SourceAppDetector::clean_process_name(exe);
}

}  // namespace

// Without own_process both checks for our own program are off, and its windows and copies are
// treated like those of any other.
SourceAppDetector::SourceAppDetector(ForegroundWindow& windows, std::optional<qint64> own_process)
    : windows_(windows), own_process_(own_process) {}

qint64 SourceAppDetector::current_process() {
    return QCoreApplication::applicationPid();
}

// Copies made while a window of ours (the panel, a reminder, the settings) is in front come
// from another program: naming ours would mislabel them.
std::optional<WindowId> SourceAppDetector::outside_window() {
    const std::optional<WindowId> window = windows_.active_window();
    // A window whose process cannot be told does not equal our process id, so it counts as another
    // program's. The empty result stands both for no window and for one of ours.
    if (window && own_process_ && windows_.window_process_id(*window) == own_process_)
        return std::nullopt;
    return window;
}

// Takes a lower-cased file name or window class and returns an empty string for an unknown one,
// which callers test to go on to their next source. The Linux table is asked with the name as it
// stands, the other one through map_key.
QString SourceAppDetector::friendly_name(const QString& exe) {
    if (const auto it = linux_programs().constFind(exe); it != linux_programs().cend())
        return it->name;
    return process_map().value(map_key(exe));
}

bool SourceAppDetector::is_browser(const QString& exe) {
    if (const auto it = linux_programs().constFind(exe); it != linux_programs().cend())
        return it->browser;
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
        // An address that QUrl finds no host in is shown as text rather than dropped.
        return host.isEmpty() ? rest.left(50) : host;
    }
    return rest.left(50);
}

// "MYTOOL.EXE" becomes "Mytool": the ending goes in either case, the first letter is raised and
// the rest lowered. A name that is nothing but the ending gives the unknown name.
QString SourceAppDetector::clean_process_name(const QString& exe) {
    QString name = exe;
    if (name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    if (name.isEmpty())
        return record::UNKNOWN_SOURCE_APP;
    return name.left(1).toUpper() + name.mid(1).toLower();
}

bool SourceAppDetector::process_info_available() {
    // Asked once per detector, so the warning appears at most once and a later change in
    // availability goes unnoticed. call_once also makes the stored answer visible to other threads
    // that come through here; should the query throw, the next call tries again.
    std::call_once(process_info_checked_, [this] {
        process_info_ = windows_.process_info_available();
        if (!process_info_)
            qCWarning(lcSource, "Process information is unavailable; source application "
                                "detection by process is disabled.");
    });
    return process_info_;
}

ActiveAppDetails SourceAppDetector::get_active_app_details() {
    // Any answer from the owner ends the search, even one that carries the unknown name; only
    // nullopt leads on to the window in front.
    if (std::optional<ActiveAppDetails> owner = owner_details())
        return *owner;
    return foreground_details();
}

// The program that owns the clipboard made the copy, whichever window is in front: a copy by a
// program in the background is its own. Nullopt when the owner cannot be told.
std::optional<ActiveAppDetails> SourceAppDetector::owner_details() {
    const std::optional<WindowId> owner = windows_.clipboard_owner();
    if (!owner)
        return std::nullopt;
    const std::optional<WindowId> program = windows_.program_window(*owner);
    // The process id comes from the owner's client if it can be told, else from the program's
    // window.
    std::optional<qint64> pid = windows_.client_process_id(*owner);
    if (!pid && program)
        pid = windows_.window_process_id(*program);
    // When we own the clipboard, the answer is the unknown name and not nullopt: nullopt would
    // send the caller to the window in front, and an unrelated program would be named.
    if (pid && own_process_ && *pid == *own_process_)
        return ActiveAppDetails{record::UNKNOWN_SOURCE_APP, {}, {}};
    // The copy was made in the window in front when it is the owner's program's: its title
    // is the one the private-window rule reads.
    std::optional<WindowId> shown = program;
    // Suppose the program's window is A and the user copies in its second window B. B is in front
    // and has the same process id, so B's title is used. If the front window belongs to another
    // program, A stays. An unknown program window or process id never matches by itself.
    if (const std::optional<WindowId> active = windows_.active_window();
        active && (active == program || (pid && windows_.window_process_id(*active) == pid)))
        shown = active;
    // The class is read from the program's own window first; the shown window fills in when that
    // one is missing or has no class.
    QStringList classes = program ? windows_.window_class(*program) : QStringList();
    if (classes.isEmpty() && shown)
        classes = windows_.window_class(*shown);
    // Stays empty when the process id is unknown, process information is unavailable or the lookup
    // fails; the class alone must then name the program.
    QString exe;
    if (pid && process_info_available())
        exe = windows_.process_file_name(*pid).value_or(QString()).toLower();
    if (exe.isEmpty() && classes.isEmpty()) {
        // The process that connected has ended (xclip forks and its parent exits): the owner
        // is told apart from the front window, though not by name.
        if (pid && process_info_available())
            return ActiveAppDetails{record::UNKNOWN_SOURCE_APP, {}, {}};
        // Nothing identifies the owner here, so the window in front is allowed to decide.
        return std::nullopt;
    }
    const QString title = shown ? windows_.window_title(*shown).value_or(QString()) : QString();
    return ActiveAppDetails{name_of_program(exe, classes), title, exe};
}

ActiveAppDetails SourceAppDetector::foreground_details() {
    const std::optional<WindowId> window = outside_window();
    const std::optional<QString> title = window ? windows_.window_title(*window) : std::nullopt;
    // A window whose title cannot be read is given up like a missing one, but an empty title goes
    // on, since the program file may still name it.
    if (!window || !title)
        return {record::UNKNOWN_SOURCE_APP, {}, {}};
    ActiveAppDetails details{{}, *title, {}};
    if (process_info_available()) {
        const std::optional<qint64> pid = windows_.window_process_id(*window);
        const std::optional<QString> file = pid ? windows_.process_file_name(*pid) : std::nullopt;
        // With the file known, the tables come first, then for an ".exe" the tail of the title,
        // else the class or the file. Unlike get_active_app_name, this branch names a browser as a
        // program and leaves the site in the title.
        if (file) {
            details.exe = file->toLower();
            const QStringList classes = windows_.window_class(*window);
            // A Windows program file that no table knows is named by its title, as its
            // system does; elsewhere the title comes last.
            if (const QString known = known_program(details.exe, classes); !known.isEmpty())
                details.source_app = known;
            else if (details.exe.endsWith(QStringLiteral(".exe")) && !title->isEmpty())
                details.source_app = after_last_dash(*title);
            else
                details.source_app = name_of_program(details.exe, classes);
        } else {
            // The exe field stays empty on this path, and get_active_app_name makes its own lookup
            // of the window in front.
            details.source_app = get_active_app_name();
        }
    } else {
        details.source_app = get_active_app_name();
    }
    // Reached with an empty name when, for example, an unknown ".exe" has a title ending in " - ",
    // which leaves after_last_dash nothing to return.
    if (details.source_app.isEmpty())
        details.source_app = record::UNKNOWN_SOURCE_APP;
    return details;
}

// Gives a name alone, trying in turn the site for a browser, the tables, the tail of the title and
// the cleaned file name. When no file can be found, the title is all there is to go by.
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
                // The fallback is not empty, as every browser key has a name in its table.
                return site.isEmpty() ? friendly_name(exe) : site;
            }
            if (const QString known = friendly_name(exe); !known.isEmpty())
                return known;
            if (!title->isEmpty()) {
                // The title may still end in a bare separator and leave no tail; the file name
                // then serves.
                const QString tail = after_last_dash(*title);
                return tail.isEmpty() ? clean_process_name(exe) : tail;
            }
            return clean_process_name(exe);
        }
        qCDebug(lcSource, "Process lookup failed for the foreground window.");
    }
    // Reached without process information or after a failed lookup; a title with nothing but
    // dashes and spaces gives the unknown name.
    return name_from_title(*title);
}

}  // namespace quarlo
