// The Host check: names compared without case, addresses as addresses (so ::1 and 0::1 agree).
#include "platform/table/host_names.h"

#include <algorithm>
#include <utility>  // Boost 1.74's Asio uses std::exchange without it
// Boost after the standard headers it relies on.
#include <boost/asio/ip/address.hpp>

namespace table {
namespace {

// Decides whether a Host value names the table in two steps: hostNameOf reduces it to a bare name
// or address, or to an empty string when it is malformed, and isTablesHost refuses the empty
// result, then matches the rest. Addresses are compared in parsed form and names as lower-case
// text.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Capitals are not accepted, so the text must go through lowered first.
bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

// For example, "Table.Local.:80" gives "table.local" and "[0::1]:80" gives "::1".
std::string hostNameOf(std::string_view host) {
    std::string_view name = host;
    if (!name.empty() && name.front() == '[') {
        const std::size_t close = name.find(']');
        if (close == std::string_view::npos) return {};
        const std::string_view rest = name.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') return {};
        name = name.substr(1, close - 1);
        boost::system::error_code error;
        const auto address = boost::asio::ip::make_address_v6(std::string(name), error);
        return error ? std::string() : address.to_string();
    }
    if (const std::size_t colon = name.find(':'); colon != std::string_view::npos) {
        // An IPv6 address without brackets is refused here: "::1" splits at its first colon,
        // leaving ":1", which is not all digits. An empty port passes.
        const std::string_view port = name.substr(colon + 1);
        if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return {};
        name = name.substr(0, colon);
    }
    std::string out = lowered(name);
    if (!out.empty() && out.back() == '.') out.pop_back();
    if (out.empty() || !std::all_of(out.begin(), out.end(), isNameCharacter)) return {};
    return out;
}

bool isTablesHost(std::string_view host, const std::vector<std::string>& names,
                  const std::vector<std::string>& machineAddresses) {
    const std::string name = hostNameOf(host);
    if (name.empty()) return false;
    // The leading dot matters: without it "notlocalhost" would match too.
    if (name == "localhost" || endsWith(name, ".localhost")) return true;
    boost::system::error_code error;
    const auto address = boost::asio::ip::make_address(name, error);
    // Once the name parses as an address, the answer rests on addresses alone and the given names
    // are not consulted.
    if (!error) {
        if (address.is_loopback()) return true;
        return std::any_of(machineAddresses.begin(), machineAddresses.end(), [&](const std::string& own) {
            boost::system::error_code ownError;
            const auto parsed = boost::asio::ip::make_address(own, ownError);
            return !ownError && parsed == address;
        });
    }
    // Given names get the same reduction, so their case, port or final dot makes no difference;
    // one that reduces to nothing cannot match, since name is not empty here.
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& given) { return hostNameOf(given) == name; });
}

}  // namespace table
