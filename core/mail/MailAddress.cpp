/*
 * Splits address lists and checks single addresses; SendMail applies both before it connects.
 */
#include "mail/MailAddress.h"

#include "util/StringUtil.h"

#include <algorithm>
#include <cstring>

std::vector<std::string> SplitAddressList(const std::string& sList) {
    std::vector<std::string> out;
    size_t start = 0;
    // The <= lets a trailing empty entry be seen and dropped: "a,b," runs start 0, 2, 4, then 5,
    // which ends the loop.
    while (start <= sList.size()) {
        size_t end = sList.find(',', start);
        if (end == std::string::npos)
            end = sList.size();
        const std::string one = Trim(sList.substr(start, end - start));
        if (!one.empty())
            out.push_back(one);
        start = end + 1;
    }
    return out;
}

bool IsPlainMailAddress(const std::string& sAddress) {
    const auto at = sAddress.find('@');
    // One "@", neither first nor last: "a@b" passes, while "@b", "a@" and "a@b@c" fail.
    if (at == std::string::npos || at == 0 || at + 1 == sAddress.size() ||
        sAddress.find('@', at + 1) != std::string::npos)
        return false;
    return std::none_of(sAddress.begin(), sAddress.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes above 0x7F pass, so UTF-8 text is not refused.
        return u <= ' ' || u == 0x7F || std::strchr("<>()[],;:\"\\", c) != nullptr;
    });
}
