// Outside text (a folder name, an argument, a file name found on disk) as a
// diagnostic shows it: no byte of it can act on the terminal. Printable text
// stays as it is, in a UTF-8 locale valid UTF-8 too; every C0 control, DEL,
// C1 control (as a byte or UTF-8 encoded) and every byte that is not valid
// text is shown as \xHH.
#pragma once
#include <string>
#include <string_view>

// The text with its unsafe bytes shown as \xHH, nothing else added.
std::string quote_text(std::string_view text, bool utf8);
// A file or folder name as GNU tools name it in a message, quoted so that,
// pasted into a shell, it is the name again: as it is when a shell takes it
// so ("my_saves", "/home/you/dosbox"; braces that bash expands, such as
// "x{a,b}", make it quoted); between double quotes when it holds a
// single quote and nothing else a shell reads ("it's"); else between single
// quotes, an embedded single quote as '\'' ('my saves', 'a$b', ''). A byte
// shown as \xHH is always between single quotes, as it is shown.
std::string quote_name(std::string_view name, bool utf8);
// A value or an option, quoted as a name is but always: 'secret level 9',
// "it's".
std::string quote_value(std::string_view value, bool utf8);
