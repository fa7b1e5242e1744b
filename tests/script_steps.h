// Steps of a headless script for tests that drive the console directly, and the fresh start
// every such test begins from.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "console/console.h"
#include "console/input.h"
#include "console/pointer.h"
#include "console/screen.h"
#include "platform/headless/headless.h"

inline headless::Step keyStep(const std::string& key) {
    headless::Step step;
    step.event.kind = platform::EventKind::Key;
    step.event.key = key;
    return step;
}

// The buttons held after a change, with the pointer on the given cell.
inline headless::Step pointerStep(bool left, bool right, int row = 10, int column = 20) {
    headless::Step step;
    step.event.kind = platform::EventKind::Pointer;
    step.event.left = left;
    step.event.right = right;
    step.event.row = row;
    step.event.column = column;
    return step;
}

inline headless::Step checkStep(std::function<void()> check) {
    headless::Step step;
    step.kind = headless::Step::Kind::Check;
    step.check = std::move(check);
    return step;
}

inline headless::Step holdStep(int polls) {
    headless::Step step;
    step.kind = headless::Step::Kind::Hold;
    step.holdPolls = polls;
    return step;
}

// A blank console, empty queues, a pointer device that has not been reset, no script.
inline void freshConsoleAndInput() {
    resetConsole();
    headless::setPointerPresent(true);
    headless::setScript({});
    headless::resetCounters();
}
