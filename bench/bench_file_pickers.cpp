// The file and folder pickers while the user browses special places (/proc/sys, /proc/self,
// /proc with its kmsg, a folder holding a FIFO): the path typed key by key, then the folder
// shown for a second. The figure is the longest time the interface thread's 2 ms beat went
// unanswered meanwhile; it is to stay under 100 ms.

#include "support/beat_watch.h"
#include "ui/kit/qt_i18n.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include <sys/stat.h>

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// Each pass opens one modal picker, whose call does not return until the dialog closes, so a timer
// armed beforehand does the user's part from inside the dialog's event loop. A BeatWatch spans the
// whole opening, and its longest gap is collected for the median and maximum counters. The names
// here are indexed by the benchmark's first argument, in the same order as the calls chosen below.
const char* const KINDS[] = {"save", "open", "folder"};

// The folder is made on the first call and kept until the program exits. The result is empty if
// either entry could not be made.
QString fifo_folder() {
    static QTemporaryDir dir;
    static const bool made = [] {
        QFile plain(dir.filePath(u"plain.json"_s));
        // Both names end in .json, so they match the filter the file pickers are given. A blocking
        // open of the FIFO for reading would hang, as nothing writes to it.
        return plain.open(QIODevice::WriteOnly) &&
               ::mkfifo(QFile::encodeName(dir.filePath(u"pipe.json"_s)).constData(), 0600) == 0;
    }();
    return made ? dir.path() : QString();
}

void BM_BrowseSpecialPlace(benchmark::State& state) {
    const int kind = int(state.range(0));
    const QString places[] = {u"/proc/sys"_s, u"/proc/self"_s, u"/proc"_s, fifo_folder()};
    const QString place = places[state.range(1)];
    // The temporary folder's path differs from run to run, so it gets a fixed label.
    state.SetLabel(std::string(KINDS[kind]) + " " + (state.range(1) == 3 ? "fifo folder" : place.toStdString()));
    std::vector<double> stalls;
    for (auto _ : state) {
        test::BeatWatch watch(2);
        QTimer::singleShot(300, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // This is the object name of the name field in Qt's own dialog; a native dialog has no
            // such child.
            auto* name = dialog ? dialog->findChild<QLineEdit*>(u"fileNameEdit"_s) : nullptr;
            if (!name) {
                state.SkipWithError("no file dialog");
                // Without this the picker's call below would never return.
                if (dialog)
                    dialog->reject();
                return;
            }
            QTest::keyClicks(name, place + u'/');
            // qWait() keeps the event loop turning, so the dialog goes on working while the time
            // passes.
            QTest::qWait(600);
            dialog->setDirectory(place);
            QTest::qWait(1000);
            dialog->reject();
        });
        const QString home = QDir::homePath();
        if (kind == 0)
            qt_i18n::get_save_file_name(nullptr, u"Save"_s, home, u"JSON files (*.json)"_s);
        else if (kind == 1)
            qt_i18n::get_open_file_name(nullptr, u"Open"_s, home, u"JSON files (*.json)"_s);
        else
            qt_i18n::get_existing_directory(nullptr, u"Folder"_s, home);
        stalls.push_back(double(watch.longest_gap()));
    }
    std::sort(stalls.begin(), stalls.end());
    // With three passes this is index 1, the middle value.
    state.counters["stall_median_ms"] = stalls[stalls.size() / 2];
    state.counters["stall_max_ms"] = stalls.back();
}
// Three pickers by four places give 12 cases. The waits alone take 300 + 600 + 1000 ms a pass, so
// the counters carry the result, not the reported time.
BENCHMARK(BM_BrowseSpecialPlace)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    i18n::init(paths::locale_dir(), u"en"_s);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
