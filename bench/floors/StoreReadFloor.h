#ifndef STORE_READ_FLOOR_H
#define STORE_READ_FLOOR_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The least a store read must do: open the SQLite file at path read-only, read the value of key from the
   table defaults (key TEXT, value BLOB), close. The value goes to out (at most capacity bytes); returns its
   length, or -1 when the file, the table or the row is missing. */
long store_read_floor(const char* path, const char* key, unsigned char* out, size_t capacity);

/* $XDG_DATA_HOME/app-groups/<group>/defaults.sqlite (XDG_DATA_HOME defaulting to ~/.local/share) into
   path; 0 when it fits. */
int store_path_floor(const char* group, char* path, size_t capacity);

#ifdef __cplusplus
}
#endif

#endif
