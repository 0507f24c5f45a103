/*
 * Builds the application context on a thread of its own, whose stack size the caller chooses.
 * create_context starts the thread, waits for it and moves the result out, and whatever goes wrong
 * on the way comes back as a failed Result.
 */
#include "ovra/window/app_context.h"

#include <pthread.h>

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "ovra/io_error.h"

namespace ovra::window {

AppContext generate_context(PageTable page_files) {
  AppContext c;
  c.config = make_app_config();
  auto package = make_package_facts();
  if (!package) throw std::runtime_error(package.error());
  c.package = std::move(*package);
  c.capability = &capability();
  c.page_files = page_files;
  c.page_api = &page_api_sources();
  return c;
}

namespace {

// Lives on create_context's stack and is lent to the new thread; the join before that function
// returns keeps it and `before` valid.
struct ThreadJob {
  PageTable page_files;
  const std::function<void()>* before;
  std::optional<AppContext> context;
  std::string failure;
};

// An exception leaving a thread's start function would end the program, so each one is caught and
// kept as text.
void* build(void* arg) {
  auto* job = static_cast<ThreadJob*>(arg);
  try {
    if (*job->before) (*job->before)();
    job->context = generate_context(job->page_files);
  } catch (const std::exception& e) {
    job->failure = e.what();
  } catch (...) {
    job->failure = "unknown failure";
  }
  return nullptr;
}

}  // namespace

Result<AppContext> create_context(PageTable page_files, size_t stack_bytes, const std::function<void()>& before) {
  ThreadJob job{page_files, &before, std::nullopt, ""};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // pthread calls return their error instead of setting errno. A refused size skips the creation,
  // and the attributes are destroyed either way.
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  if (rc == 0) rc = pthread_create(&thread, &attr, build, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) return fail("unable to create thread with 8MiB stack: " + os_error_text(rc));
  pthread_join(thread, nullptr);
  if (!job.context) return fail("the application context failed during its creation: " + job.failure);
  return std::move(*job.context);
}

void hide_all_windows(AppConfig& config) {
  for (auto& w : config.windows) {
    w.visible = false;
    w.focus = false;
    w.skip_taskbar = true;
  }
}

}  // namespace ovra::window
