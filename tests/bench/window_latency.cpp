// Key-to-pixels latency of the game's window on an X display: Down and Up are pressed in turn
// at the main menu through the XTest extension, as a keyboard would, and the window's pixels
// where the menu arrow moves are read back with XGetImage until they show the arrow's new place.
//   window_latency [KEYS]      (DISPLAY set; the game's window titled "Mud Glider" at its menu)
// The arrow blinks, so keys are pressed only while it shows (CLOCK_MONOTONIC is the game's blink
// clock too) and no wait may cross into the next blink phase.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kPhase = 500000;             // microseconds of one blink phase
constexpr std::int64_t kFirstKeyIntoPhase = 50000;  // clear of the redraw at the phase's start
constexpr std::int64_t kLastKeyIntoPhase = 380000;  // a key's wait must end inside its phase
constexpr std::int64_t kGiveUp = 100000;            // a key whose pixels take longer is missed
constexpr std::int64_t kSettle = 20000;             // between one key's pixels and the next key
constexpr std::int64_t kLearn = 200000;             // a key's pixels surely drawn

std::int64_t now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

void sleepUntil(std::int64_t microseconds) {
    timespec t{static_cast<time_t>(microseconds / 1000000), static_cast<long>(microseconds % 1000000) * 1000};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
    }
}

bool blinkShows(std::int64_t microseconds) { return (microseconds / kPhase) % 2 == 0; }

// The first moment from t on that is at least `into` into a phase in which blinking things
// show and no later than kLastKeyIntoPhase into it.
std::int64_t nextKeyTime(std::int64_t t, std::int64_t into) {
    const std::int64_t phaseStart = t / kPhase * kPhase;
    if (blinkShows(t) && t - phaseStart >= into && t - phaseStart <= kLastKeyIntoPhase) return t;
    std::int64_t start = phaseStart + (blinkShows(t) && t - phaseStart < into ? 0 : kPhase);
    if (!blinkShows(start)) start += kPhase;
    return start + into;
}

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
struct ImageFreer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using Image = std::unique_ptr<XImage, ImageFreer>;

Window findWindow(Display* display, Window under, const char* title) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, under, &root, &parent, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (std::strcmp(name, title) == 0) found = children[i];
            XFree(name);
        }
        if (found == 0) found = findWindow(display, children[i], title);
    }
    if (children != nullptr) XFree(children);
    return found;
}

struct Box {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

Image grab(Display* display, Window window, const Box& box) {
    return Image(XGetImage(display, window, box.x, box.y, static_cast<unsigned>(box.w),
                           static_cast<unsigned>(box.h), AllPlanes, ZPixmap));
}

bool same(XImage* a, XImage* b) {
    if (a == nullptr || b == nullptr) return false;
    for (int y = 0; y < a->height; ++y) {
        for (int x = 0; x < a->width; ++x) {
            if (XGetPixel(a, x, y) != XGetPixel(b, x, y)) return false;
        }
    }
    return true;
}

// The smallest box holding every pixel that differs; w = 0 when none does.
Box difference(XImage* a, XImage* b) {
    int left = a->width;
    int right = -1;
    int top = a->height;
    int bottom = -1;
    for (int y = 0; y < a->height; ++y) {
        for (int x = 0; x < a->width; ++x) {
            if (XGetPixel(a, x, y) == XGetPixel(b, x, y)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

void press(Display* display, KeyCode key) {
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
    const int keys = argc > 1 ? std::atoi(argv[1]) : 100;
    if (keys <= 0) {
        std::fprintf(stderr, "usage: %s [KEYS]\n", argv[0]);
        return 2;
    }
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "no X display (DISPLAY)\n");
        return 1;
    }
    Display* x = display.get();
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (XTestQueryExtension(x, &event, &error, &major, &minor) == 0) {
        std::fprintf(stderr, "the X server has no XTest extension\n");
        return 1;
    }
    Window window = 0;
    for (int tries = 0; tries < 100 && window == 0; ++tries) {
        window = findWindow(x, DefaultRootWindow(x), "Mud Glider");
        if (window == 0) sleepUntil(now() + 100000);
    }
    if (window == 0) {
        std::fprintf(stderr, "no window titled Mud Glider\n");
        return 1;
    }
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, window, &attributes);
    // The keys go to the window; the pointer waits outside it, where it marks no cell.
    XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, 0, 0);
    XSetInputFocus(x, window, RevertToParent, CurrentTime);
    XSync(x, False);
    const KeyCode down = XKeysymToKeycode(x, XK_Down);
    const KeyCode up = XKeysymToKeycode(x, XK_Up);

    // Where Down moves the arrow: the whole window before and after one Down, each key at the
    // start of a phase in which the arrow shows and its picture read in the same phase. The box
    // spans the arrow's old and new line, so it is taller than one line; tried again if not.
    const Box whole{0, 0, attributes.width, attributes.height};
    sleepUntil(now() + kPhase);  // the focus and the pointer's leaving handled
    Box moved;
    Image shown[2];  // the box with the arrow on its first line (before Down, after Up), on its second
    for (int attempt = 1;; ++attempt) {
        sleepUntil(nextKeyTime(now(), kFirstKeyIntoPhase));
        const Image before = grab(x, window, whole);
        press(x, down);
        sleepUntil(now() + kLearn);
        const Image after = grab(x, window, whole);
        if (!before || !after) {
            std::fprintf(stderr, "the window cannot be read\n");
            return 1;
        }
        moved = difference(before.get(), after.get());
        bool learnt = moved.h > attributes.height / 25;
        if (learnt) {
            shown[1] = grab(x, window, moved);
            sleepUntil(nextKeyTime(now(), kFirstKeyIntoPhase));
            press(x, up);
            sleepUntil(now() + kLearn);
            shown[0] = grab(x, window, moved);
            learnt = !same(shown[0].get(), shown[1].get());
        }
        if (learnt) break;
        if (attempt == 5) {
            std::fprintf(stderr,
                         "Down and Up do not move an arrow in the window (the last box changed %dx%d): "
                         "is it at the main menu?\n",
                         moved.w, moved.h);
            return 1;
        }
    }

    std::vector<double> samples;
    int missed = 0;
    for (int i = 0; i < keys; ++i) {
        const bool goingDown = i % 2 == 0;
        XImage* want = shown[goingDown ? 1 : 0].get();
        sleepUntil(nextKeyTime(now() + kSettle, kFirstKeyIntoPhase));
        const std::int64_t sent = now();
        press(x, goingDown ? down : up);
        bool seen = false;
        std::int64_t at = sent;
        while (at - sent < kGiveUp) {
            Image image = grab(x, window, moved);
            at = now();
            if (same(image.get(), want)) {
                seen = true;
                break;
            }
        }
        if (seen) {
            samples.push_back(static_cast<double>(at - sent) / 1000.0);
        } else {
            // A key lost, or only late: the next key goes the way the arrow now stands.
            std::fprintf(stderr, "key %d (%s): the arrow not moved within %lld ms\n", i,
                         goingDown ? "Down" : "Up", static_cast<long long>(kGiveUp / 1000));
            if (++missed > 10) break;
            sleepUntil(now() + 200000);
            Image image = grab(x, window, moved);
            if (!same(image.get(), want)) --i;
        }
    }
    if (samples.empty()) {
        std::fprintf(stderr, "no key showed on the window within %lld ms\n",
                     static_cast<long long>(kGiveUp / 1000));
        return 1;
    }
    std::sort(samples.begin(), samples.end());
    auto percentile = [&](double p) {
        return samples[std::min(samples.size() - 1,
                                static_cast<std::size_t>(p * static_cast<double>(samples.size())))];
    };
    std::printf("key to pixels (%dx%d window, arrow box %dx%d): median %.2f ms, 90th percentile %.2f ms, "
                "fastest %.2f ms, slowest %.2f ms; %zu keys, %d missed (over %lld ms)\n",
                attributes.width, attributes.height, moved.w, moved.h, percentile(0.5),
                percentile(0.9), samples.front(), samples.back(), samples.size(), missed,
                static_cast<long long>(kGiveUp / 1000));
    return missed == 0 ? 0 : 1;
}
