/*
 * Checks IPv4 and IPv6 text by splitting it into groups and testing each one, without building an
 * address. is_ipv6_address hands a dotted last group to is_ipv4_address, so the same octet rules
 * hold there.
 */
#include "utils/ip_address.h"

#include <QList>

#include <algorithm>

namespace quarlo {

namespace {

bool is_hex_digit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool is_hextet(QStringView group) {
    return !group.isEmpty() && group.size() <= 4 &&
           std::all_of(group.begin(), group.end(), is_hex_digit);
}

}  // namespace

bool is_ipv4_address(QStringView text) {
    const QList<QStringView> octets = text.split(u'.');
    if (octets.size() != 4)
        return false;
    for (const QStringView octet : octets) {
        // The length limit also keeps value at 999 or less, so the sum below cannot overflow.
        if (octet.isEmpty() || octet.size() > 3 || (octet.size() > 1 && octet.front() == u'0'))
            return false;
        int value = 0;
        for (const QChar c : octet) {
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c.unicode() - u'0');
        }
        if (value > 255)
            return false;
    }
    return true;
}

bool is_ipv6_address(QStringView text) {
    if (const qsizetype percent = text.indexOf(u'%'); percent >= 0) {
        const QStringView zone = text.mid(percent + 1);
        if (zone.isEmpty() || zone.contains(u'%'))
            return false;
        text = text.left(percent);
    }
    // At most one "::", which stands for at least one zero group.
    const qsizetype gap = text.indexOf(u"::");
    // Searching from gap + 1 also finds an overlapping pair, so ":::" is refused.
    if (gap >= 0 && text.indexOf(u"::", gap + 1) >= 0)
        return false;
    const QStringView head = gap < 0 ? text : text.left(gap);
    const QStringView tail = gap < 0 ? QStringView() : text.mid(gap + 2);
    QList<QStringView> groups;
    // Splitting an empty side would yield one empty group, which is_hextet refuses, and "::1"
    // would fail.
    if (!head.isEmpty())
        groups += head.split(u':');
    if (!tail.isEmpty())
        groups += tail.split(u':');
    // Only the very last group may be written as IPv4.
    const bool ends_in_group = gap < 0 || !tail.isEmpty();
    int count = 0;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const bool last = ends_in_group && i + 1 == groups.size();
        if (last && groups[i].contains(u'.')) {
            if (!is_ipv4_address(groups[i]))
                return false;
            count += 2;
        } else if (is_hextet(groups[i])) {
            count += 1;
        } else {
            return false;
        }
    }
    return gap < 0 ? count == 8 : count < 8;
}

}  // namespace quarlo
