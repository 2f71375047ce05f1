#pragma once
// Strict textual IP address forms, as a link's host writes them.

#include <QStringView>

namespace quarlo {

/// Four decimal octets 0-255 without leading zeros ("192.168.0.1").
bool is_ipv4_address(QStringView text);
/// An IPv6 address, "::" and a trailing IPv4 part allowed, with an optional "%zone".
bool is_ipv6_address(QStringView text);

}  // namespace quarlo
