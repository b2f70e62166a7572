// The description file of "kesttool pgx make": the values of a picture description, one per
// line, as `path = value` (UTF-8). The path's last segment names the value, the segments
// before it the node ("PgxInfo/num", "LayerInfo/%text/0/rect"). A value is a number (a Long),
// numbers separated by commas (a LongArray), a text in double quotes (a String, in which a
// backslash before a quote or a backslash stands for that character), or quoted texts separated
// by commas (a StringArray; one text followed by a comma is a list of one). Empty lines and lines
// starting with "#" are skipped.
#pragma once
#include <string>

class IKCDBNode;

namespace kesttool {

// Sets every value of the text into root (texts and paths converted to CP932). Returns the
// number of values set, or -1 with a one-line reason naming the line.
int ParseDescription(const std::string& utf8, IKCDBNode* root, std::string& error);

}  // namespace kesttool
