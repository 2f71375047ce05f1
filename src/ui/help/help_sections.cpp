/*
 * Holds the English titles and bodies of the help sections, as constant data without any logic.
 * The first table is the full guide in reading order; the second has replacement bodies for a
 * build that never goes online, each tied to a section by its position in the first. Much of the
 * wording is repeated between the two, so a change to a repeated paragraph has to be made in both.
 */
#include "ui/help/help_sections.h"

namespace quarlo {

// Headings carry their number as text, one more than the array index. Inserting or moving a
// section means renumbering the headings, the "see section 19" references in both tables and the
// indices in the second table, and adjusting HELP_SECTION_COUNT if the number changes. Adjacent
// literals are joined without a separator, so a piece that ends between words needs its trailing
// space. An empty line, written as two line breaks, parts paragraphs. Limits such as 1,000 items,
// 3 seconds or 8 deletions are plain text here and do not follow a change of the program's values.
const std::array<HelpSectionText, HELP_SECTION_COUNT> HELP_SECTIONS = {{
    {"1.  What is Quarlo Clipboard?",
     "Your computer's clipboard normally holds only the last thing you copied. Quarlo "
     "Clipboard keeps a history instead: every text, link, image and selection of files you "
     "copy is stored, so you can bring back something you copied an hour ago with one click.\n"
     "\n"
     "It runs quietly in the background and stays out of your way until you need it. Quarlo "
     "Clipboard is free, with every feature included."},
    {"2.  Your Privacy & Security - Local Clipboard Data",
     "Your clipboard history stays on this computer. It is kept in one local database in your "
     "user folder; nothing is synchronised, uploaded or shared.\n"
     "\n"
     "The program goes online for two things only: a check for a newer version (at start and "
     "every 12 hours) and the download of the public list of supporters' names. Neither "
     "request carries any of your data, and everything else works fully offline.\n"
     "\n"
     "Development is paid for by voluntary donations, never by your data (see section 19)."},
    {"3.  Starting Quarlo Clipboard",
     "Quarlo Clipboard starts in the system tray: look for its icon in the notification area "
     "of your desktop's panel. From that moment on it records what you copy; there is nothing "
     "to switch on.\n"
     "\n"
     "By default it also starts by itself when you log in, through your desktop's autostart "
     "entry. Turn this off with \"Start at login\" on the Window page of the settings."},
    {"4.  Opening and Closing the Clipboard Panel",
     "Press Alt+V or click the tray icon to open the clipboard panel (the Hotkey page of the "
     "settings sets another key). To close it, press Escape, click its close button or press "
     "the hotkey again. With \"Close panel when clicking outside\" turned on in the settings, a "
     "click anywhere else closes it too.\n"
     "\n"
     "The first time, the panel opens beside the mouse pointer; after that it reopens where "
     "you last closed it, unless you choose to open it at the pointer every time. Its size is "
     "remembered.\n"
     "\n"
     "Drag the panel's header to move it, and its corner grip to resize it."},
    {"5.  Using the Clipboard List",
     "The newest copy is always at the top. Click an item to put it back on the clipboard, "
     "then paste it wherever you like. To have a copied item jump to the top of the list, turn "
     "on \"Move copied items to the top\" in the settings.\n"
     "\n"
     "Each item shows an icon for its type (text, link, image or files), a preview, the "
     "program it was copied from and when. Colour codes such as #6C63FF show a small swatch of "
     "the colour. The header shows how many items the history holds.\n"
     "\n"
     "The history keeps up to 1,000 items that are not pinned; when it is full, the oldest are "
     "removed first, and items older than 24 hours are removed too unless you change that on "
     "the History page. Pinned items are never removed this way, and favorites are stored "
     "apart from the history."},
    {"6.  Searching Your History",
     "Type in the search box at the top of the panel and the list filters as you type. The "
     "search looks at the content of each item and at the name of the program it was copied "
     "from.\n"
     "\n"
     "Press Escape or click the clear button in the search box to see everything again. You "
     "can also group the list by source application, so that everything copied from one "
     "program stands together."},
    {"7.  Pinning Important Items",
     "Pin an item to keep it at hand: right-click it and choose Pin, or click its pin button. "
     "Pinned items stay at the top of the list, and neither the automatic clean-up nor Clear "
     "History removes them.\n"
     "\n"
     "Pinning is a switch: do the same again to unpin the item."},
    {"8.  Deleting Items and Undoing a Delete",
     "Click an item's delete button to remove it. A notice with Undo appears at the bottom of "
     "the panel: click Undo or press Ctrl+Z within 3 seconds to bring the item back.\n"
     "\n"
     "You can undo up to 8 deletions in a row. Deletions become final when you close the "
     "panel."},
    {"9.  Selecting Multiple Items at Once",
     "Click Select in the panel's header to enter Select mode, then tick the items you want. "
     "Copy joins the selected text items into one text, one item per line, and puts it on the "
     "clipboard. Delete removes all selected items at once, with Undo as usual.\n"
     "\n"
     "To leave Select mode, click Cancel or switch to another tab."},
    {"10.  Editing Text Items",
     "Right-click a text item and choose Edit Text to change it. Saving puts the changed text "
     "on the clipboard and in the history, ready to paste.\n"
     "\n"
     "Copy as Plain Text copies a text without its formatting (fonts, colours and links), so "
     "it takes on the style of wherever you paste it."},
    {"11.  The Image Editor",
     "Right-click an image and choose Edit Image to open it in the image editor. Crop it, draw "
     "arrows, highlight, paint with the brush or add text; Undo takes back one step at a time. "
     "Copy puts the edited image on the clipboard, where it becomes a new history item.\n"
     "\n"
     "Save writes the image as PNG, JPEG/JPG, BMP, WebP or TIFF/TIF. JPEG has no transparency, "
     "so transparent areas are flattened onto white."},
    {"12.  Favorites - Save What You Use Most",
     "Right-click an item and choose Add to Favorites to file it under a category: Work, "
     "Personal, Passwords, General or one of your own. A favorite is a copy of its own, so it "
     "stays when the history item is cleaned up.\n"
     "\n"
     "The Favorites tab lists them with a search of its own. Click a favorite to copy it, or "
     "drag it into another program. Its context menu offers the usual actions and Rename "
     "Title.\n"
     "\n"
     "The category chips filter the list, and Manage renames or removes categories. Images "
     "show a thumbnail. Removing a favorite asks for confirmation first."},
    {"13.  Dragging Items into Other Programs",
     "Drag any card from the panel into another program - a document, an e-mail, a chat or a "
     "folder - to drop its text, image or files there. A small thumbnail follows the pointer "
     "while you drag."},
    {"14.  Locked Notes - Your PIN-Protected Secret Space",
     "Locked Notes is a small safe for secrets such as passwords, keys or recovery codes. Open "
     "it from the Locked Notes page of the settings and choose a PIN or passphrase. Notes are "
     "encrypted on this computer and never appear in the clipboard history.\n"
     "\n"
     "They lock again after a time without use and when you lock your session. A forgotten PIN "
     "cannot be recovered: without it the notes cannot be decrypted and are lost, so choose "
     "one you will remember."},
    {"15.  Settings - Full Overview",
     "Open the settings from the tray menu or the settings button in the panel's header. The "
     "pages are grouped in the sidebar, and its search box finds any option:\n"
     "\n"
     "Basics: Languages, Hotkey, Window behaviour and the Clipboard Stack hotkeys.\n"
     "Data: History limits and auto-delete, Smart cleanup, Storage, Backup, Export and the "
     "File clipboard.\n"
     "Privacy & About: Locked Notes, the Privacy filters (all off until you turn them on) and "
     "About.\n"
     "Quarlo: Updates & Contact, and Supporters.\n"
     "\n"
     "The program checks for a newer version in the background every 12 hours. The Supporters "
     "page shows the public list of supporters' names and keeps a local copy of it, so the "
     "list also shows when you are offline. Most pages have a Reset to Default button."},
    {"16.  Backup and Export - Keep Your Data Safe",
     "On the Backup page, choose a folder and Quarlo Clipboard copies its database there on a "
     "schedule: set how often (every 24 hours by default) and how many backups to keep (7 by "
     "default). Back Up Now makes one at once.\n"
     "\n"
     "The Export page saves your history as JSON or CSV and your favorites as JSON. Importing "
     "a file merges it with what you have and skips duplicates."},
    {"17.  Reset Everything - Starting Completely Fresh",
     "Reset Everything, at the bottom of the Privacy page, deletes all clipboard history, "
     "favorites, Locked Notes, settings and temporary files. It asks for confirmation first.\n"
     "\n"
     "Quarlo Clipboard then restarts as if it had just been installed. Backup files already in "
     "your backup folder are kept. A reset cannot be undone, so make a backup or an export "
     "first if you might need anything."},
    {"18.  The Tray Icon and Its Menu",
     "The tray icon shows that Quarlo Clipboard is running; a red dot on it means capture is "
     "paused. Click or double-click it to open the panel, or right-click it for the menu: "
     "Open, Clipboard Monitoring (pause for 5 or 15 minutes, an hour or until resumed, and "
     "resume), New Item, Settings, Clear History, Help, Follow on X, Donate and Exit.\n"
     "\n"
     "Exit stops the program. Your history is kept and is there again at the next start."},
    {"19.  Free Forever - Supported by Users Who Find It Useful",
     "Quarlo Clipboard is free and stays free: there is no paid edition, no advertising and no "
     "tracking.\n"
     "\n"
     "If it saves you time, you can support its development with a donation: through the heart "
     "button in the panel, Donate in the tray menu, or the support window. Support is entirely "
     "optional; every feature works the same either way."},
    {"20.  Quick Tips & Keyboard Shortcuts",
     "Alt+V opens and closes the panel. Escape clears the search or closes the panel. Ctrl+Z "
     "undoes the last delete. A click copies an item, a right-click opens its menu, and a drag "
     "drops it into another program.\n"
     "\n"
     "Tips: use Select mode to copy or delete many items at once; keep what you use often in "
     "Favorites; put passwords in Locked Notes rather than the history; set a backup folder so "
     "your data is copied regularly; and drag the panel's corner to make it as large as you "
     "like."},
}};

// The leading number is a zero-based index into HELP_SECTIONS: 1 is the section headed "2." and 14
// the one headed "15.". An entry carries a text key and a body but no title. These are the two
// sections whose normal text mentions the version check and the download of the supporters' list;
// if another section comes to mention them, it needs an entry here and a larger array size. The
// first body differs from the normal one in its middle paragraph, the second only in its last.
const std::array<HelpBodyWithoutWebHost, 2> HELP_BODIES_WITHOUT_WEB_HOST = {{
    {1, "help.without_web_host.privacy",
     "Your clipboard history stays on this computer. It is kept in one local database in your "
     "user folder; nothing is synchronised, uploaded or shared.\n"
     "\n"
     "This build of the program never goes online: it does not check for updates and does not "
     "download the list of supporters. Everything works fully offline.\n"
     "\n"
     "Development is paid for by voluntary donations, never by your data (see section 19)."},
    {14, "help.without_web_host.settings",
     "Open the settings from the tray menu or the settings button in the panel's header. The "
     "pages are grouped in the sidebar, and its search box finds any option:\n"
     "\n"
     "Basics: Languages, Hotkey, Window behaviour and the Clipboard Stack hotkeys.\n"
     "Data: History limits and auto-delete, Smart cleanup, Storage, Backup, Export and the "
     "File clipboard.\n"
     "Privacy & About: Locked Notes, the Privacy filters (all off until you turn them on) and "
     "About.\n"
     "Quarlo: Updates & Contact, and Supporters.\n"
     "\n"
     "This build does not check for updates and does not download the list of supporters; the "
     "Updates & Contact and Supporters pages say so. Most pages have a Reset to Default "
     "button."},
}};

}  // namespace quarlo
