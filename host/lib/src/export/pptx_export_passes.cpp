/*
 * Adapts two PowerPoint writers, for transitions and for comments, to callers that hold the file
 * as a byte vector. Each pass views the bytes as text, runs the writer and copies its result into
 * a new vector, or hands on its failure.
 */
#include "ovra/pptx_export_passes.h"

#include <string_view>

#include "ovra/pptx_features/comments_write.h"
#include "ovra/pptx_features/transitions_write.h"

namespace ovra {
namespace {

// The view borrows from `data`, which must outlive it.
std::string_view as_text(const Bytes& data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

Result<Bytes> as_bytes(Result<std::string> written) {
  if (!written) return written.failure();
  return Bytes(written->begin(), written->end());
}

}  // namespace

Result<Bytes> add_pptx_transitions(Bytes data, std::vector<std::optional<std::string>> transitions,
                                   std::vector<std::optional<uint32_t>> advance_ms) {
  return as_bytes(pptx::write_pptx_transitions(as_text(data), transitions, advance_ms));
}

Result<Bytes> add_pptx_comments(Bytes data, std::vector<std::vector<Out>> comments) {
  // `comments` was taken by value, so its strings can be moved into the writer's lists; the outer
  // order, one list per slide, is kept.
  pptx::CommentLists lists;
  lists.reserve(comments.size());
  for (auto& slide : comments) {
    auto& list = lists.emplace_back();
    list.reserve(slide.size());
    for (Out& c : slide) {
      list.push_back({std::move(c.id), std::move(c.author), std::move(c.text), std::move(c.created), c.resolved,
                      std::move(c.reply_to)});
    }
  }
  return as_bytes(pptx::write_pptx_comments(as_text(data), lists));
}

}  // namespace ovra
