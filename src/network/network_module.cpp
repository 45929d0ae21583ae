// Anchors the library while its first files are written.
namespace pelloran::network {}
