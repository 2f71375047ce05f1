#pragma once

#include "platform/session_events.h"

namespace quarlo {

/// Session notices on demand: call `Q_EMIT locked()` from the test.
class FakeSessionEvents : public SessionEvents {
    Q_OBJECT

public:
    using SessionEvents::SessionEvents;
    bool start() override { return available; }
    void stop() override {}

    bool available = true;
};

}  // namespace quarlo
