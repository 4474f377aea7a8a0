// The lists at the end of --help in the builds that print it (Linux, Windows): the names of
// the shifts and keys --set takes, from the editor's tables, wrapped to a console's width.
#pragma once

#include <string>

// The show forms of every shift and every key --set takes, in the order of the editor's
// tables, as lines starting at kHelpListColumn, each list opened by its title.
std::string hot_key_names();
