#include "shapes.h"

#include <charconv>

#include "ovra/pptx_reader.h"
#include "ovra/unicode_space.h"
#include "ovra/xml/names.h"
#include "ovra/xml/reader.h"

namespace ovra::pptx {
namespace {

using xml::Event;
using xml::Kind;

std::optional<double> number(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  double v = 0;
  const char* end = text->data() + text->size();
  auto [p, ec] = std::from_chars(text->data(), end, v);
  if (ec != std::errc() || p != end) return std::nullopt;
  return v;
}

std::optional<ShapeKind> shape_kind(std::string_view local) {
  if (local == "sp") return ShapeKind::plain;
  if (local == "pic") return ShapeKind::picture;
  if (local == "graphicFrame") return ShapeKind::frame;
  if (local == "cxnSp") return ShapeKind::connector;
  return std::nullopt;
}

// The walk: a stack of open elements by local name, and what is open of
// the shape being read.
class Walk {
 public:
  explicit Walk(std::string_view text) : text_(text) {}

  ShapeTree run() {
    xml::Reader reader(text_);
    Event e;
    while (reader.next(e)) {
      if (e.kind == Kind::end) return std::move(tree_);
      handle(e);
    }
    tree_.broken = true;
    return std::move(tree_);
  }

 private:
  std::string_view tag_text(const Event& e) const { return text_.substr(e.start, e.end - e.start); }

  bool inside(std::string_view local) const {
    for (const std::string_view& open : stack_) {
      if (open == local) return true;
    }
    return false;
  }

  void handle(const Event& e) {
    if (e.kind == Kind::start_tag || e.kind == Kind::empty_tag) {
      const std::string_view local = xml::local_after_first(e.name);
      // Of an alternative block, the first choice is read and the others
      // are not, so a shape is never read twice.
      if (skip_depth_ == 0 && local == "Fallback" && inside("AlternateContent")) {
        if (e.kind == Kind::start_tag) skip_depth_ = stack_.size() + 1;
      } else if (skip_depth_ == 0) {
        start(e, local);
      }
      if (e.kind == Kind::start_tag) stack_.push_back(local);
      return;
    }
    if (e.kind == Kind::end_tag) {
      const std::string_view local = stack_.empty() ? std::string_view() : stack_.back();
      if (skip_depth_ == stack_.size()) skip_depth_ = 0;
      if (!stack_.empty()) stack_.pop_back();
      if (skip_depth_ == 0) end(local);
      return;
    }
    if (skip_depth_ != 0 || !in_text_) return;
    if (e.kind == Kind::text || e.kind == Kind::cdata) {
      text_of_run() += e.body;
    } else if (e.kind == Kind::reference) {
      auto resolved = resolve_entity(e.name);
      text_of_run() += resolved ? *resolved : std::string(tag_text(e));
    }
  }

  std::string& text_of_run() { return current_->paragraphs.back().runs.back().text; }

  void start(const Event& e, std::string_view local) {
    const bool empty = e.kind == Kind::empty_tag;
    if (local == "grpSp") {
      groups_.push_back(std::nullopt);
      return;
    }
    if (!current_) {
      if (auto kind = shape_kind(local); kind && !empty) {
        current_ = Shape{};
        current_->kind = *kind;
        if (!groups_.empty()) current_->group_id = groups_.front();
        shape_depth_ = stack_.size();
        return;
      }
      // A group's own id names it for its members.
      if (local == "cNvPr" && !groups_.empty() && !groups_.back() && inside("nvGrpSpPr")) {
        groups_.back() = xml_attr(tag_text(e), "id").value_or("");
      }
      return;
    }
    Shape& s = *current_;
    if (local == "cNvPr" && !s.id) {
      s.id = xml_attr(tag_text(e), "id");
    } else if (local == "ph" && !ph_seen_) {
      ph_seen_ = true;
      s.placeholder_type = xml_attr(tag_text(e), "type");
      s.placeholder_idx = xml_attr(tag_text(e), "idx");
    } else if (local == "off" && !off_seen_ && inside("xfrm")) {
      off_seen_ = true;
      s.x = number(xml_attr(tag_text(e), "x")).value_or(0);
      s.y = number(xml_attr(tag_text(e), "y")).value_or(0);
    } else if (local == "ext" && !ext_seen_ && inside("xfrm")) {
      ext_seen_ = true;
      s.width = number(xml_attr(tag_text(e), "cx")).value_or(0);
      s.height = number(xml_attr(tag_text(e), "cy")).value_or(0);
    } else if (local == "p" && inside("txBody")) {
      s.paragraphs.emplace_back();
    } else if ((local == "r" || local == "fld") && !s.paragraphs.empty() && !empty) {
      s.paragraphs.back().runs.emplace_back();
      in_run_ = true;
    } else if (local == "br" && !s.paragraphs.empty()) {
      Run br;
      br.is_break = true;
      s.paragraphs.back().runs.push_back(br);
    } else if (local == "rPr" && in_run_) {
      if (auto sz = number(xml_attr(tag_text(e), "sz"))) s.paragraphs.back().runs.back().size = *sz / 100;
    } else if (local == "t" && in_run_ && !empty) {
      in_text_ = true;
    }
  }

  void end(std::string_view local) {
    if (local == "grpSp" && !groups_.empty()) {
      groups_.pop_back();
      return;
    }
    if (!current_) return;
    if (local == "t") in_text_ = false;
    if (local == "r" || local == "fld") in_run_ = false;
    if (stack_.size() == shape_depth_ && shape_kind(local)) {
      tree_.shapes.push_back(std::move(*current_));
      current_.reset();
      ph_seen_ = off_seen_ = ext_seen_ = in_run_ = in_text_ = false;
    }
  }

  std::string_view text_;
  ShapeTree tree_;
  std::vector<std::string_view> stack_;
  std::vector<std::optional<std::string>> groups_;
  std::optional<Shape> current_;
  size_t shape_depth_ = 0;
  size_t skip_depth_ = 0;
  bool ph_seen_ = false, off_seen_ = false, ext_seen_ = false, in_run_ = false, in_text_ = false;
};

}  // namespace

ShapeTree read_shape_tree(std::string_view slide) { return Walk(slide).run(); }

std::optional<std::string> first_paragraph_text(const std::vector<Paragraph>& paragraphs) {
  for (const Paragraph& p : paragraphs) {
    std::string joined;
    for (const Run& r : p.runs) joined += r.text;
    std::string_view trimmed = detail::trim_unicode_space(joined);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return std::nullopt;
}

double largest_run_size(const std::vector<Paragraph>& paragraphs) {
  double largest = 0;
  for (const Paragraph& p : paragraphs) {
    for (const Run& r : p.runs) {
      if (r.size && *r.size > largest) largest = *r.size;
    }
  }
  return largest;
}

}  // namespace ovra::pptx
