// The pointer rules of a DOS mouse driver over mouse reports.
#include "platform/pointer_tracker.h"

#include <algorithm>

namespace platform {

// Works out the button state and cell a report leads to and compares them with those in the
// tracker, giving at most one event. The tracker is written only when an event is returned, so a
// dropped report leaves it untouched and the next report is measured against what was last
// returned.
std::optional<InputEvent> trackPointer(PointerTracker& tracker, const MouseReport& report,
                                       int originRow, int originColumn, bool screenShown) {
    if (report.wheel || report.button == 1) return std::nullopt;
    int row = report.y - originRow;
    int column = report.x - originColumn;
    bool inside = screenShown && row >= 1 && row <= kRows && column >= 1 && column <= kColumns;
    bool left = tracker.heldLeft;
    bool right = tracker.heldRight;
    if (report.release) {
        // Unlike a press, a release counts wherever the pointer is. Button 3 does not say which
        // button went up, so both are let go.
        if (report.button == 0 || report.button == 3) left = false;
        if (report.button == 2 || report.button == 3) right = false;
    } else if (!report.motion) {
        if (inside && report.button == 0) left = true;
        if (inside && report.button == 2) right = true;
    } else if (report.button == 3) {
        left = right = false;  // a motion report with no button held
    }
    bool buttonsChanged = left != tracker.heldLeft || right != tracker.heldRight;
    bool anyHeld = tracker.heldLeft || tracker.heldRight;
    if (!inside && !buttonsChanged && !anyHeld) return std::nullopt;  // outside and idle
    int newRow = tracker.row;
    int newColumn = tracker.column;
    // A drag past the edge stays on it: y 40 with originRow 5 is row 35, clamped to 25.
    if (screenShown) {
        newRow = std::clamp(row, 1, kRows);
        newColumn = std::clamp(column, 1, kColumns);
    }
    if (!buttonsChanged && newRow == tracker.row && newColumn == tracker.column)
        return std::nullopt;
    tracker.heldLeft = left;
    tracker.heldRight = right;
    tracker.row = newRow;
    tracker.column = newColumn;
    InputEvent event;
    event.kind = EventKind::Pointer;
    event.left = left;
    event.right = right;
    event.row = newRow;
    event.column = newColumn;
    return event;
}

}  // namespace platform
