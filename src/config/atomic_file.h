// Whole-file replacement: the bytes go to a temporary file in the same folder, which is then
// renamed over the old one, so a crash or a reader never sees half a file.
#pragma once

#include <cstddef>
#include <cstdint>

// Whether the bytes reach the disk before the name points at them. Rare, precious files are
// synced; a file rewritten many times a second is not, to spare the disk.
enum class FileSync { synced, unsynced };

// Writes `size` bytes to `path` atomically; a failed attempt is retried a few times within a
// few tens of milliseconds. When `path` is a symbolic link, the file it points to is replaced
// (the temporary file then lies beside that file) and the link stays. Returns false when every
// attempt failed; the old file then stands and no temporary file is left.
bool write_file_atomically(const char *path, const void *data, size_t size,
                           FileSync sync = FileSync::synced);

// Reads up to `capacity` bytes of `path` into `data`. Returns the bytes read, or -1 when the
// file cannot be opened.
long read_file_prefix(const char *path, void *data, size_t capacity);
