// Internal: UTS #46 processing of non-ASCII domains, through ICU.
#pragma once

#include <string>
#include <string_view>

namespace tovren::url::detail {

// UTS #46 ToASCII of a UTF-8 `domain` with the URL Standard's settings (CheckBidi, CheckJoiners,
// nontransitional; CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength off). Appends the result
// to `out`; returns nullptr, or the reason the domain is invalid.
const char* uts46_to_ascii(std::string_view domain, std::string& out);

}  // namespace tovren::url::detail
