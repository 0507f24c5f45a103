// One pass over a part's XML with the local names of the open elements at
// hand: while a start tag is handled the stack holds its ancestors, and
// while an end tag is handled it holds the closed element's ancestors.
#pragma once

#include <string_view>
#include <vector>

#include "ovra/xml/names.h"
#include "ovra/xml/reader.h"

namespace ovra::pptx {

class Walker {
 public:
  explicit Walker(std::string_view text) : reader_(text) {}

  // The next event; false at the end of the text or at its first fault.
  bool next() {
    if (push_pending_) {
      stack_.push_back(local_);
      push_pending_ = false;
    }
    if (!reader_.next(e_) || e_.kind == xml::Kind::end) return false;
    local_ = (e_.is_tag() || e_.kind == xml::Kind::end_tag) ? xml::local_after_first(e_.name) : std::string_view();
    if (e_.kind == xml::Kind::start_tag) push_pending_ = true;
    if (e_.kind == xml::Kind::end_tag && !stack_.empty()) stack_.pop_back();
    return true;
  }

  const xml::Event& event() const { return e_; }
  std::string_view local() const { return local_; }
  bool start() const { return e_.is_tag(); }
  bool empty() const { return e_.kind == xml::Kind::empty_tag; }
  bool end() const { return e_.kind == xml::Kind::end_tag; }
  std::string_view tag() const { return reader_.bytes_of(e_); }
  std::string_view text() const { return reader_.input(); }
  bool failed() const { return reader_.failed(); }
  // Ancestors, outermost first.
  const std::vector<std::string_view>& stack() const { return stack_; }
  std::string_view parent() const { return stack_.empty() ? std::string_view() : stack_.back(); }
  bool inside(std::string_view local) const {
    for (std::string_view s : stack_) {
      if (s == local) return true;
    }
    return false;
  }

 private:
  xml::Reader reader_;
  xml::Event e_;
  std::string_view local_;
  std::vector<std::string_view> stack_;
  bool push_pending_ = false;
};

}  // namespace ovra::pptx
