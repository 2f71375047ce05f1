/*
 * Declares the launcher that starts commands as detached processes.
 */
#pragma once

#include "platform/process_launcher.h"

namespace quarlo {

class DetachedProcessLauncher : public ProcessLauncher {
public:
    bool start_detached(const QStringList& command) override;
};

}  // namespace quarlo
