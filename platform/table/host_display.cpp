// The host's display: addresses from getifaddrs, the QR code from libqrencode.
#include "platform/table/host_display.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <qrencode.h>

#include <memory>

namespace table {

// Gathers what the host hands out and lays it out as terminal text. Two walks over the getifaddrs
// list give addresses as strings; hostScreen joins the code, links and seats into one string, and
// on a terminal adds the first link's QR code through qrLines, which takes its modules from
// qrModules. No state is kept between calls, and failures come back as empty or fallback results.
std::vector<std::string> reachableAddresses(const std::string& listening) {
    // Any address: this machine's IPv4 addresses (a table on :: takes IPv4 as well).
    if (listening != "0.0.0.0" && listening != "::") return {listening};
    std::vector<std::string> outside;
    std::vector<std::string> loopback;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* at = list; at != nullptr; at = at->ifa_next) {
            // An interface can be listed without an address, so the null test must come before the
            // family is read.
            if (at->ifa_addr == nullptr || at->ifa_addr->sa_family != AF_INET) continue;
            if ((at->ifa_flags & IFF_UP) == 0) continue;
            char text[INET_ADDRSTRLEN] = {};
            const auto* address = reinterpret_cast<const sockaddr_in*>(at->ifa_addr);
            if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) == nullptr) continue;
            ((at->ifa_flags & IFF_LOOPBACK) != 0 ? loopback : outside).emplace_back(text);
        }
        freeifaddrs(list);
    }
    outside.insert(outside.end(), loopback.begin(), loopback.end());
    if (outside.empty()) outside.emplace_back("127.0.0.1");
    return outside;
}

// Unlike reachableAddresses, this keeps interfaces that are down, and a failed getifaddrs gives an
// empty list with no loopback fallback.
std::vector<std::string> machineAddresses() {
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return addresses;
    for (ifaddrs* at = list; at != nullptr; at = at->ifa_next) {
        if (at->ifa_addr == nullptr) continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (at->ifa_addr->sa_family == AF_INET) {
            const auto* address = reinterpret_cast<const sockaddr_in*>(at->ifa_addr);
            if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) == nullptr) continue;
        } else if (at->ifa_addr->sa_family == AF_INET6) {
            const auto* address = reinterpret_cast<const sockaddr_in6*>(at->ifa_addr);
            // Only the 16 address bytes are formatted, so a link-local address comes out without
            // its interface scope.
            if (inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof text) == nullptr) continue;
        } else {
            continue;
        }
        addresses.emplace_back(text);
    }
    freeifaddrs(list);
    return addresses;
}

std::vector<std::string> qrLines(const std::string& text) {
    int width = 0;
    const std::vector<bool> modules = qrModules(text, width);
    if (modules.empty()) return {};
    constexpr int kQuiet = 4;  // the standard quiet zone: readers look for it
    // Cells beyond the code count as light, which draws the quiet zone without storing it.
    const auto dark = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= width) return false;
        return static_cast<bool>(modules[static_cast<std::size_t>(y * width + x)]);
    };
    std::vector<std::string> lines;
    // A code 21 modules wide runs y from -4 to 24, giving 15 lines; the last one's lower half is
    // row 25, outside the code, so it comes out light.
    for (int y = -kQuiet; y < width + kQuiet; y += 2) {
        // Black on bright white; the upper half block takes the upper module's colour.
        std::string line;
        for (int x = -kQuiet; x < width + kQuiet; ++x) {
            const bool top = dark(x, y);
            const bool bottom = dark(x, y + 1);
            line += top ? "\x1b[30m" : "\x1b[97m";
            line += bottom ? "\x1b[40m" : "\x1b[107m";
            line += "\xE2\x96\x80";  // the upper half block
        }
        // The reset keeps the module colours from running on into the text that follows.
        line += "\x1b[0m";
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<bool> qrModules(const std::string& text, int& width) {
    width = 0;
    // Version 0 lets libqrencode choose the smallest size that fits, and the final 1 keeps letter
    // case.
    const std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1), QRcode_free);
    if (!code) return {};
    width = code->width;
    std::vector<bool> modules(static_cast<std::size_t>(width) * static_cast<std::size_t>(width));
    // Bit 0 of each libqrencode byte is the module's colour; the other bits tell its role and are
    // dropped.
    for (std::size_t i = 0; i < modules.size(); ++i) modules[i] = (code->data[i] & 1) != 0;
    return modules;
}

std::string hostScreen(const std::string& code, const std::vector<std::string>& joinLinks,
                       const std::vector<SeatLine>& seats, bool terminal) {
    std::string out;
    const std::string bold = terminal ? "\x1b[1m" : "";
    const std::string plain = terminal ? "\x1b[0m" : "";
    out += bold + "Mud Glider table" + plain + "   (Ctrl+C ends it)\n\n";
    out += "Code:  " + bold + code + plain + "\n";
    for (std::size_t i = 0; i < joinLinks.size(); ++i) {
        out += (i == 0 ? "Join:  " : "       ") + joinLinks[i] + "\n";
    }
    if (terminal && !joinLinks.empty()) {
        out += "\n";
        for (const std::string& line : qrLines(joinLinks.front())) out += "  " + line + "\n";
    }
    out += "\nSeats (each link takes its seat at once):\n";
    for (const SeatLine& seat : seats) {
        std::string name = seat.name;
        // A name is cut or padded to exactly 10 characters, but a state is only padded, so a long
        // one pushes its link to the right and loses no text.
        name.resize(10, ' ');
        std::string state = seat.state;
        if (state.size() < 26) state.resize(26, ' ');
        out += "  " + name + state + "  " + seat.link + "\n";
    }
    return out;
}

}  // namespace table
