/*
 * Formats times and parses typed numbers for the ad controllers, without throwing on bad number
 * text.
 */
#include "ads/AdTexts.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include <fmt/format.h>

namespace qm::adtext {

std::string shortDateTime(const std::tm& local) {
    std::string out;
    appendShortDateTime(out, local);
    return out;
}

void appendShortDateTime(std::string& out, const std::tm& local) {
    char text[64];
    // tm counts months from 0 and years from 1900, so 11 and 126 print as 12 and 2026.
    auto end =
        fmt::format_to_n(text, sizeof text, "{:02}/{:02}/{:04} {:02}:{:02}", local.tm_mon + 1,
                         local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min);
    // format_to_n reports the full length even when it cuts the text, hence the limit.
    out.append(text, std::min(end.size, sizeof text));
}

std::tm localNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

int64_t utcMillisNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int32_t parseInt32(const std::string& text) {
    // Surrounding blanks are forgiven, as a typed field often has them.
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos) return 0;
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    // from_chars accepts a minus but no plus.
    if (*begin == '+') ++begin;
    int32_t value = 0;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // Trailing characters or overflow give 0: "12a" stops before the end, so it is not 12.
    return ec == std::errc() && ptr == end ? value : 0;
}

}  // namespace qm::adtext
