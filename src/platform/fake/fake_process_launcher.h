#pragma once

#include "platform/process_launcher.h"

#include <QList>

namespace quarlo {

/// Records the commands it is asked to start.
class FakeProcessLauncher : public ProcessLauncher {
public:
    bool start_detached(const QStringList& command) override {
        started.append(command);
        return succeed;
    }

    QList<QStringList> started;
    bool succeed = true;
};

}  // namespace quarlo
