// Placeholder translation unit; the library's sources live beside it.
