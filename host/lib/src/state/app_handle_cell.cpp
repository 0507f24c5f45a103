/*
 * Keeps one process-wide handle behind a mutex: the first non-null store wins, later ones return
 * false, and readers get null until then.
 */
#include "ovra/app_handle_cell.h"

#include <mutex>

namespace ovra {
namespace {

std::mutex g_mutex;
std::shared_ptr<AppHandle> g_app;

}  // namespace

bool store_app_handle(std::shared_ptr<AppHandle> app) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_app || !app) return false;
  g_app = std::move(app);
  return true;
}

std::shared_ptr<AppHandle> app_handle() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_app;
}

}  // namespace ovra
