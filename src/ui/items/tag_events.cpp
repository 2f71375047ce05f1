#include "ui/items/tag_events.h"

namespace quarlo {

TagEvents& tag_events() {
    static TagEvents* const hub = new TagEvents;  // never destroyed: emitters may outlive statics
    return *hub;
}

}  // namespace quarlo
