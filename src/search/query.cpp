/*
 * Trims Unicode white space from a query, then form-urlencodes the result so it can be placed in a
 * query string.
 */
#include "search/search.hpp"
#include "text/text.hpp"
#include "url/url.hpp"

namespace tovren::search {

EncodedQuery encode_query(std::string_view query) {
  EncodedQuery q;
  q.trimmed = std::string(text::trim_unicode_space(query));
  q.encoded = url::form_urlencoded_byte_serialize(q.trimmed);
  return q;
}

}  // namespace tovren::search
