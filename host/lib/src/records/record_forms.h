// The writing rules shared by the records' two written forms. Each helper
// works on either object kind: the file form's sorted one and the reply
// form's ordered one.
#pragma once

#include <optional>
#include <string>

#include "ovra/deck_records.h"

namespace ovra::detail {

// For fields that are not required: an absent key leaves the fresh
// record's default in place.
template <class T>
void keep_default(T&) {}

template <class J>
void put(J& o, const char* key, const std::string& v) {
  o[key] = v;
}
template <class J>
void put(J& o, const char* key, double v) {
  o[key] = v;
}
template <class J>
void put(J& o, const char* key, bool v) {
  o[key] = v;
}
// An optional field is left out when it holds no value.
template <class J, class T>
void put(J& o, const char* key, const std::optional<T>& v) {
  if (v) put(o, key, *v);
}
// A flag written only when true.
template <class J>
void put_if(J& o, const char* key, bool v) {
  if (v) o[key] = true;
}
// A reply field that is always written, as null when it has no value.
template <class J, class T>
void put_or_null(J& o, const char* key, const std::optional<T>& v) {
  if (v) {
    put(o, key, *v);
  } else {
    o[key] = nullptr;
  }
}

// The kept keys after the declared ones. A hand-built record could name a
// declared key in its extras; the declared field is the one that counts.
template <class J>
void put_extra(J& o, const ExtraKeys& extra) {
  for (const auto& [key, value] : extra) {
    if (!o.contains(key)) o[key] = J(value);
  }
}

}  // namespace ovra::detail
