// Owning pointers for the GLib objects the Linux services hold.
#pragma once

#include <glib-object.h>

#include <memory>

namespace ovra::platform {

struct ObjectUnref {
  void operator()(void* p) const { g_object_unref(p); }
};
struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
struct VariantUnref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};

using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;
template <class T>
using ObjectPtr = std::unique_ptr<T, ObjectUnref>;

}  // namespace ovra::platform
