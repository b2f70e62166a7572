// The description file of "kesttool pgx make": the values of a picture description, one per
// line, as `path = value` (UTF-8). The path's last segment names the value, the segments
// before it the node ("PgxInfo/num", "LayerInfo/%text/0/rect"). A value is a number (a Long),
// numbers separated by commas (a LongArray), a text in double quotes (a String, in which a
// backslash before a quote or a backslash stands for that character), or quoted texts separated
// by commas (a StringArray; one text followed by a comma is a list of one; so is one number
// followed by a comma, a LongArray). A path may be written in double quotes, as a text is: it must
// be when it holds "=" or a quote, starts with "#" or begins or ends with a blank. A path with an
// empty segment ("PgxInfo//num", "/PgxInfo/num") or nested deeper than the database's bound is
// refused. Empty lines and lines starting with "#" are skipped.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "render/bg_description_check.h"

class IKCDBNode;

namespace kesttool {

// Sets every value of the text into root (texts and paths converted to CP932). Returns the
// number of values set, or -1 with a one-line reason naming the line.
// lines, when given, receives for each path set (in code page 932, a backslash written as "/")
// the number of the last line that set it.
int ParseDescription(const std::string& utf8, IKCDBNode* root, std::string& error,
                     std::map<std::string, int>* lines = nullptr);

// False, with "description line <n>: <path> <cause>" for the first fault, when the description
// cannot hold for a picture of width x height (render/bg_description_check.h: cells that do not
// fit the picture, a layer rect that is not four numbers). lines are ParseDescription's.
bool CheckDescription(IKCDBNode* root, int32_t width, int32_t height, const std::map<std::string, int>& lines,
                      std::string& error);

// A fault of a description as one line: "description line <n>: <path> <cause>" with the line
// that set the path (else the line of `fallback`, else "description: "); the cause alone for
// a fault of no path (path and cause in code page 932, the line in UTF-8).
std::string DescriptionFaultText(const KestDescFault& fault, const std::map<std::string, int>& lines,
                                 const char* fallback = nullptr);

// The description under root as the lines ParseDescription reads back into an equal tree, one
// value per line, by name, each node's values before its children (texts and names in UTF-8),
// e.g. `LayerInfo/%btn/0/rect = 560, 300, 740, 340`. False, with a
// one-line reason naming the value's path, for what these lines cannot hold: a binary value, an
// empty list, an empty node, a name that is empty or holds a separator, a text with a line
// break, or a text whose code page 932 bytes would not come back the same from UTF-8.
bool WriteDescription(IKCDBNode* root, std::string& utf8, std::string& error);

}  // namespace kesttool
