// The host's terminal: what it needs to hand the table out and nothing else (the addresses,
// the code, the join address as a QR code, the seats).
#pragma once

#include <string>
#include <vector>

namespace table {

// The machine's addresses that others can reach it at, for a table listening on `listening`
// (an unspecified address, 0.0.0.0 or ::, gives every interface's IPv4 address that is up,
// loopback last).
std::vector<std::string> reachableAddresses(const std::string& listening);
// Every address, IPv4 and IPv6, of every interface of this machine (for the Host check).
std::vector<std::string> machineAddresses();

// The text as a QR code in terminal lines: two rows of modules per line in half blocks, dark
// on light whatever the terminal's colours, with a quiet zone around it. Empty when it cannot
// be encoded.
std::vector<std::string> qrLines(const std::string& text);

// The text's QR code as modules, width x width row by row (dark: true); empty when it cannot
// be encoded.
std::vector<bool> qrModules(const std::string& text, int& width);

// One seat's line on the host's display.
struct SeatLine {
    std::string name;   // "Player 1", "Watchers"
    std::string state;  // "free", "connected 2:05, 3 ms", "away, kept 2:41"
    std::string link;
};

// The whole display. `terminal` says the output is a terminal (colours, the QR code).
std::string hostScreen(const std::string& code, const std::vector<std::string>& joinLinks,
                       const std::vector<SeatLine>& seats, bool terminal);

}  // namespace table
