/*
 * Turns JSON values into text, either compact or indented by two spaces. One recursive template
 * serves both value types and appends to a single output string, handing strings to the quoting
 * routine and floating point numbers to the number formatter. An indent of zero is what selects
 * the compact form.
 */
#include <charconv>
#include <cmath>
#include <cstring>

#include "ovra/json/value.h"

namespace ovra::json {

std::string format_f64(double v) {
  // JSON has no spelling for infinity or NaN.
  if (!std::isfinite(v)) return "null";
  // The shortest round-trip digits, then laid out: plain for magnitudes
  // from 1e-5 up to 1e16, scientific outside.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  std::string out;
  // The sign is set aside so that the layout below deals with digits only; negative zero keeps it
  // and comes out as -0.0.
  if (!sci.empty() && sci[0] == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exp10 = 0;
  std::string_view ex = sci.substr(e + 1);
  // `from_chars` does not accept a leading plus, though it does accept a minus.
  if (!ex.empty() && ex[0] == '+') ex.remove_prefix(1);
  std::from_chars(ex.data(), ex.data() + ex.size(), exp10);
  const long length = static_cast<long>(digits.size());
  const long kk = exp10 + 1;  // 10^(kk-1) <= |v| < 10^kk
  // The number of zeros owed after the digits; negative when the point falls inside or before
  // them. For 100.0 the digits are "1", kk is 3 and k is 2, giving 100.0; for 1.5 they are "15",
  // kk is 1 and k is -1.
  const long k = kk - length;
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<size_t>(k), '0');
    // The suffix keeps a whole float distinct from an integer when the text is read back.
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out += digits.substr(0, static_cast<size_t>(kk));
    out += '.';
    out += digits.substr(static_cast<size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-kk), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return out;
}

void append_quoted(std::string& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  out.push_back('"');
  // Start of the bytes not yet copied; they are appended in one piece when an escape or the end is
  // reached.
  size_t run = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    const char* esc = nullptr;
    switch (c) {
      case '"': esc = "\\\""; break;
      case '\\': esc = "\\\\"; break;
      case '\b': esc = "\\b"; break;
      case '\f': esc = "\\f"; break;
      case '\n': esc = "\\n"; break;
      case '\r': esc = "\\r"; break;
      case '\t': esc = "\\t"; break;
      default: break;
    }
    // Bytes from 0x80 up pass unchanged, so UTF-8 sequences stay whole. The unsigned cast above
    // keeps them from looking like control characters.
    if (!esc && c >= 0x20) continue;
    out.append(s.substr(run, i - run));
    run = i + 1;
    if (esc) {
      out += esc;
    } else {
      char u[7] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15], 0};
      out += u;
    }
  }
  out.append(s.substr(run));
  out.push_back('"');
}

namespace {

template <class J>
void write(std::string& out, const J& v, int indent, int level) {
  using T = typename J::value_t;
  auto newline = [&](int lvl) {
    out.push_back('\n');
    out.append(static_cast<size_t>(indent * lvl), ' ');
  };
  switch (v.type()) {
    case T::null: out += "null"; return;
    case T::boolean: out += v.template get<bool>() ? "true" : "false"; return;
    case T::number_unsigned: out += std::to_string(v.template get<uint64_t>()); return;
    case T::number_integer: out += std::to_string(v.template get<int64_t>()); return;
    case T::number_float: out += format_f64(v.template get<double>()); return;
    case T::string: append_quoted(out, v.template get_ref<const std::string&>()); return;
    case T::array: {
      // Empty containers stay on one line even in the indented form.
      if (v.empty()) {
        out += "[]";
        return;
      }
      out.push_back('[');
      bool first = true;
      for (const auto& e : v) {
        if (!first) out.push_back(',');
        first = false;
        if (indent) newline(level + 1);
        write(out, e, indent, level + 1);
      }
      if (indent) newline(level);
      out.push_back(']');
      return;
    }
    case T::object: {
      if (v.empty()) {
        out += "{}";
        return;
      }
      out.push_back('{');
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out.push_back(',');
        first = false;
        if (indent) newline(level + 1);
        append_quoted(out, it.key());
        out += indent ? ": " : ":";
        write(out, it.value(), indent, level + 1);
      }
      if (indent) newline(level);
      out.push_back('}');
      return;
    }
    default:
      out += "null";
      return;
  }
}

}  // namespace

std::string to_compact(const Value& v) {
  std::string out;
  write(out, v, 0, 0);
  return out;
}

std::string to_compact(const OrderedValue& v) {
  std::string out;
  write(out, v, 0, 0);
  return out;
}

std::string to_pretty(const Value& v) {
  std::string out;
  write(out, v, 2, 0);
  return out;
}

std::string to_pretty(const OrderedValue& v) {
  std::string out;
  write(out, v, 2, 0);
  return out;
}

}  // namespace ovra::json
