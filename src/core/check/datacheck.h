#pragma once

#include "check/checkproblems.h"

#include <string>
#include <vector>

// Checks the product data in `dir` for the problems a definition writer can make, reading
// every file with the program's own readers:
// - a product directory PID<n>/<fw>: each definition file (generic.init and every .def file:
//   it loads, its declarations parse with a full rebuild, the image bytes its variables take
//   lie inside the image and belong to one variable each, every name a formula, condition,
//   assignment list, data item, graph element or settings control uses resolves, live values
//   lie inside the live frames, formats fit their values, files it names exist in the
//   application directory two levels up); generic.init agrees with the definitions (layout,
//   product); TransReadback.sig is well formed, names files of the directory, and recognises
//   the default image of each definition as that definition;
// - an application directory: every product directory below it, and OldTypetoDef.map (each
//   line reached by its type, naming a definition of the default product directory).
// Problems name files as `dir` joined with their path below it. False, with `error` set, when
// `dir` cannot be read or is neither kind of directory.
bool CheckDataDirectory(const std::string& dir, std::vector<CheckProblem>& problems,
                        std::string& error);
