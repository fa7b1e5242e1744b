// The --listen option of the programs that serve pages (the table, the hall): ADDRESS:PORT,
// an IPv6 address in brackets, an empty address for every IPv4 address of the machine.
#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>

#include <boost/asio/ip/address.hpp>

namespace platform {

// The address and port of the text; throws std::runtime_error, naming the text, when it is none.
inline void parseListenAddress(const std::string& text, boost::asio::ip::address& address, unsigned short& port) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        throw std::runtime_error("--listen takes ADDRESS:PORT, not " + text);
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    boost::system::error_code error;
    address = boost::asio::ip::make_address(host.empty() ? "0.0.0.0" : host, error);
    const std::string portText = text.substr(colon + 1);
    char* end = nullptr;
    const long number = std::strtol(portText.c_str(), &end, 10);
    if (error || portText.empty() || *end != '\0' || number < 0 || number > 65535) {
        throw std::runtime_error("--listen takes ADDRESS:PORT (an IP address and a port), not " + text);
    }
    port = static_cast<unsigned short>(number);
}

}  // namespace platform
