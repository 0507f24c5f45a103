// placeholder so the library always has a source while units land
namespace ovra {
const char* host_library_version() { return "0.8.1"; }
}  // namespace ovra
