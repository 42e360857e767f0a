// Which files the program wrote, noted by each system's side of the file
// interface (see file_take_written).
#pragma once
#include "platform/files/files.h"

// A file opened for update under `name`, as given to file_open.
void file_note_opened(FileHandle file, const char* name);
// A call of the write side on it (file_write_at, file_set_size, file_sync).
void file_note_written(FileHandle file);
// It is closed: its handle may stand for another file from now on.
void file_note_closed(FileHandle file);
