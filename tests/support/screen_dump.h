// Frames as text, for failure messages: what the user saw, and where two
// screens differ.
#pragma once
#include <string>
#include <vector>

#include "platform/script/script.h"

// The characters of a frame, one line per row, with code page 437 line and
// block characters drawn as ASCII look-alikes and other bytes outside
// printable ASCII as '.'.
std::string dump_frame(const Frame& frame);
// The attributes of a frame as two hex digits per cell, one line per row.
std::string dump_attributes(const Frame& frame);
// The cells where `actual` differs from `expected` (row after row, both of
// frame.columns cells per row), at most `limit` of them, one per line as
// "(row,col) expected 'c' 4F, got 'c' 30"; empty when they are equal.
std::string describe_differences(const std::vector<ScreenCell>& expected, const std::vector<ScreenCell>& actual,
                                 int columns, size_t limit = 12);
