// The names a request may call the table by (its Host header): a page on another name that
// resolves to the table's address (DNS rebinding) must not reach it. Pure code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace table {

// The name or address a Host header gives, lower case, without its port, its IPv6 brackets
// or a final dot; "" when the header is no host at all.
std::string hostNameOf(std::string_view host);

// Whether a Host header names the table: localhost (and names under .localhost), any loopback
// address, one of this machine's addresses, or one of the names given (for a proxy in front).
bool isTablesHost(std::string_view host, const std::vector<std::string>& names,
                  const std::vector<std::string>& machineAddresses);

}  // namespace table
