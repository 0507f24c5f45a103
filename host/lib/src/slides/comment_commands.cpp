// Review comments: threads one level deep, a first comment and the replies
// that name it, kept in the slide's entry in the order they were added.
#include "ovra/deck_change.h"
#include "ovra/deck_open.h"
#include "ovra/slide_commands.h"
#include "ovra/slide_list_commands.h"
#include "ovra/unicode_space.h"
#include "ovra/utc_time.h"

namespace ovra {

namespace {

Status check_index(AppState& s, uint64_t index) {
  auto deck = loaded_deck(s);
  if (!deck) return deck.failure();
  if (index >= deck->manifest.slides.size()) return fail(slide_index_out_of_range(index));
  return {};
}

// An id no comment of the slide has, so that a reply or a resolve never
// reaches the wrong thread.
std::string free_comment_id(const std::vector<Comment>& comments) {
  while (true) {
    std::string id = random_alnum(8);
    bool taken = false;
    for (const Comment& c : comments) taken = taken || c.id == id;
    if (!taken) return id;
  }
}

}  // namespace

Result<std::vector<Comment>> get_comments(uint64_t index, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  const AppState& s = **guard;
  if (s.store.none() || !s.manifest || index >= s.manifest->slides.size()) return std::vector<Comment>{};
  return s.manifest->slides[index].comments;
}

Result<Comment> add_comment(uint64_t index, const std::string& author, const std::string& text,
                            const std::optional<std::string>& reply_to, AppStateLock& state) {
  std::string_view trimmed = detail::trim_unicode_space(text);
  if (trimmed.empty()) return fail("A comment needs some text");
  auto guard = state.lock();
  if (!guard) return guard.failure();
  if (Status s = check_index(**guard, index); !s) return s.failure();

  DeckChange change(**guard);
  std::vector<Comment>& comments = change.manifest().slides[index].comments;
  Comment made;
  made.id = free_comment_id(comments);
  made.author = detail::trim_unicode_space(author).empty() ? std::string("Unknown") : author;
  made.text = std::string(trimmed);
  made.created = utc_now_text();
  if (reply_to && !reply_to->empty()) {
    const Comment* answered = nullptr;
    for (const Comment& c : comments) {
      if (c.id == *reply_to) {
        answered = &c;
        break;
      }
    }
    if (!answered) return fail("The comment being answered is gone");
    // A reply to a reply joins the thread of the first comment.
    made.reply_to = answered->reply_to ? *answered->reply_to : answered->id;
  }
  comments.push_back(made);
  if (Status s = change.commit(); !s) return s.failure();
  return made;
}

Status update_comment(uint64_t index, const std::string& id, std::optional<bool> resolved,
                      std::optional<bool> remove, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  if (Status s = check_index(**guard, index); !s) return s;

  DeckChange change(**guard);
  std::vector<Comment>& comments = change.manifest().slides[index].comments;
  auto in_thread = [&](const Comment& c) { return c.id == id || c.reply_to == id; };
  if (remove.value_or(false)) {
    std::erase_if(comments, in_thread);
  } else if (resolved) {
    bool known = false;
    for (const Comment& c : comments) known = known || c.id == id;
    if (!known) return fail("No such comment");
    for (Comment& c : comments) {
      if (in_thread(c)) c.resolved = *resolved;
    }
  }
  return change.commit();
}

}  // namespace ovra
