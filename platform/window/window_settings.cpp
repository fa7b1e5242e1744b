/*
 * Translates between plain text and the window's settings, and works out folder paths and the
 * desktop's scale from values the caller has already fetched. Input that cannot be used leads to a
 * default or an empty result, not an error. What formatWindowSettings writes, parseWindowSettings
 * reads back, with the two scaling name functions as the shared vocabulary.
 */
#include "platform/window/window_settings.h"

#include <charconv>
#include <cmath>

namespace window {
namespace {

constexpr int kLargestSide = 16384;
constexpr int kFarthest = 65535;

// The whole text must be the number: "12px", "+5", an empty text and a value too large for int all
// give nothing.
std::optional<int> number(std::string_view text, int lowest, int highest) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// Returns a view into the caller's text. The '\r' is dropped so that lines ending in CR LF read
// the same.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<Scaling> scalingNamed(std::string_view name) {
    if (name == "fill") return Scaling::Fill;
    if (name == "whole") return Scaling::WholePixels;
    if (name == "smooth") return Scaling::Smooth;
    return std::nullopt;
}

const char* scalingName(Scaling scaling) {
    switch (scaling) {
    case Scaling::WholePixels: return "whole";
    case Scaling::Smooth: return "smooth";
    case Scaling::Fill: break;
    }
    return "fill";
}

WindowSettings parseWindowSettings(std::string_view text) {
    WindowSettings settings;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<int> x;
    std::optional<int> y;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline leaves the text empty, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view name = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        // The last line of a name wins even when it is bad: "width=800" followed by "width=0"
        // leaves no width.
        if (name == "width") width = number(value, 1, kLargestSide);
        if (name == "height") height = number(value, 1, kLargestSide);
        if (name == "x") x = number(value, -kFarthest, kFarthest);
        if (name == "y") y = number(value, -kFarthest, kFarthest);
        if (name == "fullscreen" && (value == "0" || value == "1"))
            settings.fullScreen = value == "1";
        if (name == "scaling") settings.scaling = scalingNamed(value).value_or(Scaling::Fill);
    }
    // A size counts only as a pair; one side alone leaves both at 0.
    if (width && height) {
        settings.width = *width;
        settings.height = *height;
    }
    // Zero and negative places are valid, so a flag has to say that there is one.
    if (x && y) {
        settings.placed = true;
        settings.x = *x;
        settings.y = *y;
    }
    return settings;
}

std::string formatWindowSettings(const WindowSettings& settings) {
    // Without an equals sign in it, this line is skipped when the file is read.
    std::string text = "# Mud Glider's window as it was last left (the game's own settings are in GLID.CFG)\n";
    if (settings.width > 0 && settings.height > 0) {
        text += "width=" + std::to_string(settings.width) + "\nheight=" + std::to_string(settings.height) + "\n";
    }
    if (settings.placed)
        text += "x=" + std::to_string(settings.x) + "\ny=" + std::to_string(settings.y) + "\n";
    text += std::string("fullscreen=") + (settings.fullScreen ? "1" : "0") + "\n";
    text += std::string("scaling=") + scalingName(settings.scaling) + "\n";
    return text;
}

std::string settingsFile(const char* xdgConfigHome, const char* home) {
    std::string folder;
    // A relative or empty value is passed over in favour of the home folder.
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
        folder = xdgConfigHome;
    } else if (home != nullptr && home[0] == '/') {
        folder = std::string(home) + "/.config";
    } else {
        return {};
    }
    return folder + "/mudglider/window.conf";
}

// The last usable line wins, and lines of any other form are skipped.
std::string picturesFolder(std::string_view userDirs, const char* home) {
    if (home == nullptr || home[0] != '/') return {};
    const std::string homeFolder = home;
    std::string found;
    while (!userDirs.empty()) {
        const std::size_t end = userDirs.find('\n');
        std::string_view line = trimmed(userDirs.substr(0, end));
        userDirs = end == std::string_view::npos ? std::string_view() : userDirs.substr(end + 1);
        constexpr std::string_view kName = "XDG_PICTURES_DIR=\"";
        // The length check keeps the opening quote from passing as the closing one.
        if (line.substr(0, kName.size()) != kName || line.size() < kName.size() + 1 || line.back() != '"')
            continue;
        const std::string_view path = line.substr(kName.size(), line.size() - kName.size() - 1);
        if (path.substr(0, 6) == "$HOME/") {
            // Cutting 5 characters keeps the slash: "$HOME/Art" under /home/u gives /home/u/Art.
            found = homeFolder + std::string(path.substr(5));
        } else if (path == "$HOME") {
            found = homeFolder;
        } else if (!path.empty() && path.front() == '/') {
            found = std::string(path);
        }
    }
    return found.empty() ? homeFolder + "/Pictures" : found;
}

double desktopScale(const char* gdkScale, std::string_view xftDpi) {
    if (gdkScale != nullptr) {
        // A value such as "1.5" is not a whole number, so the DPI decides instead.
        if (const std::optional<int> scale = number(gdkScale, 1, 8)) return *scale;
    }
    xftDpi = trimmed(xftDpi);
    double dpi = 0;
    const auto [end, error] = std::from_chars(xftDpi.data(), xftDpi.data() + xftDpi.size(), dpi);
    // from_chars also accepts "inf" and "nan" for a double, hence the finite test.
    if (error != std::errc() || end != xftDpi.data() + xftDpi.size() || !std::isfinite(dpi))
        return 1;
    const double scale = dpi / 96;
    // 144 gives 1.5. Values outside the range become 1 and are not clamped: 72 would give 0.75 and
    // 960 would give 10, and both return 1.
    return scale >= 1 && scale <= 8 ? scale : 1;
}

}  // namespace window
