/*
 * Locates and reads one value of a SQLite store. store_path_floor builds the path that
 * store_read_floor then opens. Each read opens, queries and closes the database, so nothing is
 * kept between calls.
 */
#include "StoreReadFloor.h"

#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

long store_read_floor(const char* path, const char* key, unsigned char* out, size_t capacity) {
    sqlite3* db = NULL;
    long length = -1;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, NULL) == SQLITE_OK) {
        sqlite3_stmt* query = NULL;
        if (sqlite3_prepare_v2(db, "SELECT value FROM defaults WHERE key = ?1", -1, &query, NULL) == SQLITE_OK &&
            sqlite3_bind_text(query, 1, key, -1, SQLITE_STATIC) == SQLITE_OK && sqlite3_step(query) == SQLITE_ROW) {
            const int size = sqlite3_column_bytes(query, 0);
            const void* bytes = sqlite3_column_blob(query, 0);
            /* A value longer than capacity leaves length at -1 and out untouched. An empty one
               gives 0 without a copy, since SQLite returns a null pointer for it. */
            if ((size_t)size <= capacity) {
                if (size > 0) memcpy(out, bytes, (size_t)size);
                length = size;
            }
        }
        sqlite3_finalize(query);
    }
    /* A failed open can still leave a handle to release, so this stands outside the branch. */
    sqlite3_close(db);
    return length;
}

int store_path_floor(const char* group, char* path, size_t capacity) {
    const char* data = getenv("XDG_DATA_HOME");
    int written;
    if (data != NULL && data[0] == '/') written = snprintf(path, capacity, "%s/app-groups/%s/defaults.sqlite", data, group);
    else written = snprintf(path, capacity, "%s/.local/share/app-groups/%s/defaults.sqlite", getenv("HOME") ? getenv("HOME") : "", group);
    return written > 0 && (size_t)written < capacity ? 0 : -1;
}
