/*
 * Reads and edits the narration track of the open deck. Each command holds the state lock until it
 * returns. The editing commands then check that a deck is open, build a DeckChange over the state,
 * alter the manifest through it and return what commit reports. A new recording takes two calls:
 * save_recording stores the bytes and lists the file among the deck's audio, and set_narration,
 * given the returned name, makes it the track.
 */
#include "ovra/narration_commands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "ovra/deck_change.h"
#include "ovra/deck_files.h"
#include "ovra/deck_open.h"
#include "ovra/reply_records.h"
#include "ovra/unicode_space.h"

namespace ovra {

namespace {

constexpr const char* kNoTrack = "This deck has no narration track";

const char* const kRecordingExtensions[] = {"opus", "webm", "mp3", "m4a", "aac", "ogg", "wav"};

// Needs a store as well as a manifest; get_narration and narration_slide_lengths look at the
// manifest alone and skip this.
Status check_open(const AppState& s) {
  if (!s.manifest || s.store.none()) return fail(kNoPresentationOpen);
  return {};
}

}  // namespace

Result<JsonText> get_narration(AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  const AppState& s = **guard;
  if (!s.manifest) return fail(kNoPresentationOpen);
  return JsonText{write_narration_info_reply(narration_info(*s.manifest))};
}

Status set_narration(const std::string& file, std::optional<double> duration_seconds, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  AppState& s = **guard;
  if (Status ok = check_open(s); !ok) return ok;
  const std::vector<std::string>& audio = s.manifest->audio;
  // The name must match an entry of the audio list exactly, so a recording has to be saved before
  // it can be chosen.
  if (std::find(audio.begin(), audio.end(), file) == audio.end()) return fail(file + " is not in this deck");
  DeckChange change(s);
  std::optional<Narration>& track = change.manifest().narration;
  // An existing track is altered in place, so its autoplay setting outlives a change of file.
  if (!track) track = Narration{};
  track->file = file;
  // Assigned even when empty: the length of the former file must not stay with the new one.
  track->duration_seconds = duration_seconds;
  return change.commit();
}

Status clear_narration(AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  AppState& s = **guard;
  if (Status ok = check_open(s); !ok) return ok;
  DeckChange change(s);
  Manifest& m = change.manifest();
  if (m.narration) {
    // A copy, because the reset below destroys the string it comes from.
    const std::string file = m.narration->file;
    // Deleted once the manifest that forgets it is written: a delete that
    // fails leaves a file nothing names, never a track that is gone.
    change.remove(file, "the old narration track stays in the deck: ");
    std::erase(m.audio, file);
    m.narration.reset();
  }
  // Cues are places in that recording and mean nothing without it.
  for (SlideEntry& slide : m.slides) {
    slide.cue_seconds.reset();
    slide.cue_end_seconds.reset();
  }
  // Committed even when there was no track, since cues may have been cleared.
  return change.commit();
}

Status set_narration_autoplay(bool autoplay, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  AppState& s = **guard;
  if (Status ok = check_open(s); !ok) return ok;
  if (!s.manifest->narration) return fail(kNoTrack);
  DeckChange change(s);
  change.manifest().narration->autoplay = autoplay;
  return change.commit();
}

Result<Bytes> read_narration_bytes(AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  const AppState& s = **guard;
  if (Status ok = check_open(s); !ok) return ok.failure();
  if (!s.manifest->narration) return fail(kNoTrack);
  auto bytes = resolve_entry_in_deck(s.store, s.manifest->narration->file);
  if (!bytes) return bytes.failure();
  // Copied out, as the view is only good while the local entry lives.
  return Bytes(bytes->view().begin(), bytes->view().end());
}

// Trims outer space, drops leading dots and lowers the case: " .WebM" becomes "webm".
std::string recording_extension(const std::string& ext) {
  std::string_view t = detail::trim_unicode_space(ext);
  while (!t.empty() && t.front() == '.') t.remove_prefix(1);
  std::string out(t);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

Result<std::string> save_recording(const Bytes& bytes, const std::string& ext, AppStateLock& state) {
  const std::string normal = recording_extension(ext);
  // Only these fixed words can reach the file name built below. This and the two size checks need
  // no state, so they run before the lock is taken.
  if (std::find(std::begin(kRecordingExtensions), std::end(kRecordingExtensions), normal) ==
      std::end(kRecordingExtensions)) {
    return fail(normal + " is not an audio format this can play");
  }
  if (bytes.size() > kRecordingCeiling) {
    return fail("That recording is " + std::to_string(bytes.size() / 1048576) + " MB, over the " +
                std::to_string(kRecordingCeiling / 1048576) + " MB ceiling");
  }
  if (bytes.empty()) return fail("The recording is empty");

  auto guard = state.lock();
  if (!guard) return guard.failure();
  AppState& s = **guard;
  if (Status ok = check_open(s); !ok) return ok.failure();
  const std::string name = "audio/narration-" + random_alnum(8) + "." + normal;
  if (Status ok = validate_file_name(name); !ok) return ok.failure();
  DeckChange change(s);
  if (Status ok = change.write(name, std::string(bytes.begin(), bytes.end())); !ok) return ok.failure();
  std::vector<std::string>& audio = change.manifest().audio;
  if (std::find(audio.begin(), audio.end(), name) == audio.end()) audio.push_back(name);
  if (Status ok = change.commit(); !ok) return ok.failure();
  return name;
}

// Gives one length in milliseconds per slide, in slide order, or none where a slide has no cue or
// no later end. With cues at 0, 10 and 25 s in a 40 s track the lengths are 10000, 15000 and
// 15000; a cue end of 20 s on the second slide cuts it to 10000.
std::vector<std::optional<uint32_t>> track_slide_lengths(const Manifest& m) {
  if (!narration_info(m).timed) return {};
  std::vector<std::optional<uint32_t>> out;
  for (const SlideEntry& slide : m.slides) {
    if (!slide.cue_seconds) {
      out.push_back(std::nullopt);
      continue;
    }
    const double cue = *slide.cue_seconds;
    // The next cue in time, of any slide, hidden ones included.
    std::optional<double> end;
    for (const SlideEntry& other : m.slides) {
      // Strictly later, so slides sharing a cue both run to the next different one.
      if (other.cue_seconds && *other.cue_seconds > cue && (!end || *other.cue_seconds < *end)) {
        end = other.cue_seconds;
      }
    }
    // Nothing starts later, so the slide runs to the end of the track, if its duration is known.
    if (!end) end = m.narration->duration_seconds;
    if (slide.cue_end_seconds && std::isfinite(*slide.cue_end_seconds) && *slide.cue_end_seconds > cue) {
      end = end ? std::min(*end, *slide.cue_end_seconds) : *slide.cue_end_seconds;
    }
    // Written as a negation so that a NaN on either side also gives no length.
    if (!end || !(*end > cue)) {
      out.push_back(std::nullopt);
      continue;
    }
    // Halves go away from zero.
    const double ms = std::round((*end - cue) * 1000.0);
    // Clamped before the cast, because converting a double outside the range of uint32_t is
    // undefined.
    out.push_back(static_cast<uint32_t>(std::clamp(ms, 0.0, 4294967295.0)));
  }
  return out;
}

Result<std::vector<std::optional<uint32_t>>> narration_slide_lengths(AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  const AppState& s = **guard;
  // No open deck is an empty list here, not a failure.
  if (!s.manifest) return std::vector<std::optional<uint32_t>>{};
  return track_slide_lengths(*s.manifest);
}

}  // namespace ovra
