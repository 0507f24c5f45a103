// Decks for the slide command tests: a folder or a package made from a
// manifest and files, what lies on disk, and what the open deck holds in
// memory, so that a test can tell that a command left a deck as it was.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "deck_command_host.h"
#include "deck_host.h"
#include "deck_fixtures.h"
#include "ovra/deck_change.h"
#include "ovra/deck_package.h"
#include "ovra/json/value.h"
#include "ovra/manifest.h"

namespace ovra::testing {

enum class Store { folder, package };

inline const char* store_name(Store s) { return s == Store::folder ? "folder" : "package"; }

struct SlideDeck {
  TempDir dir;
  Store kind;
  std::string path;

  SlideDeck(Store k, const std::string& manifest, const std::vector<ZipEntry>& files) : kind(k) {
    std::vector<ZipEntry> entries = {{"mimetype", "application/vnd.ovraoffice.deck", false},
                                     {"manifest.json", manifest}};
    entries.insert(entries.end(), files.begin(), files.end());
    if (k == Store::package) {
      path = dir / "talk.ovdk";
      put_file(path, make_zip(entries));
    } else {
      path = dir / "deck";
      for (const ZipEntry& e : entries) {
        if (e.name != "mimetype") put_file(path + "/" + e.name, e.bytes);
      }
    }
  }

  // A deck file as it lies on disk now, or "absent".
  std::string stored(const std::string& name) const {
    if (kind == Store::folder) {
      return exists_no_follow(path + "/" + name) ? file_bytes(path + "/" + name) : "absent";
    }
    auto archive = read_deck_archive(path);
    if (!archive) return "unreadable package: " + archive.error();
    auto it = archive->entries.find(name);
    return it == archive->entries.end() ? "absent" : it->second.str();
  }

  json::Value manifest() const {
    auto v = json::parse(stored("manifest.json"));
    return v ? *v : json::Value("unreadable");
  }

  // Every file below the test's folder, by path, with its bytes.
  std::map<std::string, std::string> disk() const {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path)) {
      if (e.is_regular_file()) out[e.path().string()] = file_bytes(e.path().string());
    }
    return out;
  }
};

// The open deck as memory holds it: the manifest and a package's entries.
inline std::map<std::string, std::string> in_memory(AppStateLock& state) {
  std::map<std::string, std::string> out;
  auto guard = state.lock();
  if (!guard) return {{"lock", guard.error()}};
  const AppState& s = **guard;
  if (s.manifest) out["(manifest)"] = json::to_compact(manifest_to_value(*s.manifest));
  if (const DeckArchive* a = s.store.archive()) {
    for (const auto& [name, bytes] : a->entries) out[name] = bytes.str();
  }
  return out;
}

// The reply as JSON, or the text "unparsed: {reply}".
inline json::Value reply_json(const std::string& reply) {
  auto v = json::parse(reply);
  return v ? *v : json::Value("unparsed: " + reply);
}

// Runs a changing command once to count its writes, then once for each of
// them with that write failing. Every failing run must answer the write's
// sentence and leave the open deck, in memory and on disk, as it was.
// Returns the number of writes, so a caller can say how many it expects.
inline int expect_every_failed_write_leaves_the_deck(const std::function<std::unique_ptr<SlideDeck>()>& fresh,
                                                     const std::string& command, const std::string& args) {
  int steps = 0;
  {
    auto deck = fresh();
    DeckCommandHost h;
    h.open(deck->path);
    set_deck_write_fault([&](std::string_view) {
      ++steps;
      return std::nullopt;
    });
    std::string reply = h.call(command, args);
    set_deck_write_fault({});
    EXPECT_NE(reply.substr(0, 7), "reject:") << command << ": " << reply;
  }
  for (int k = 0; k < steps; ++k) {
    auto deck = fresh();
    SCOPED_TRACE(command + " " + args + ", " + store_name(deck->kind) + ", write " + std::to_string(k));
    DeckCommandHost h;
    h.open(deck->path);
    const auto memory = in_memory(h.state);
    const auto disk = deck->disk();
    int seen = 0;
    set_deck_write_fault([&](std::string_view what) -> std::optional<std::string> {
      if (seen++ != k) return std::nullopt;
      return "Failed to write " + std::string(what) + ": injected";
    });
    std::string reply = h.call(command, args);
    set_deck_write_fault({});
    EXPECT_EQ(reply.substr(0, 24), "reject: Failed to write ") << reply;
    EXPECT_NE(reply.find(": injected"), std::string::npos) << reply;
    EXPECT_EQ(in_memory(h.state), memory);
    EXPECT_EQ(deck->disk(), disk);
  }
  return steps;
}

}  // namespace ovra::testing
