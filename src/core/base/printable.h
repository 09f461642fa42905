#pragma once

#include <string>
#include <string_view>

// Bytes from outside (a controller's answer, a file) shown in a message: printable ASCII as
// it is, every other byte as \xHH, so that no control byte reaches a terminal or a box.
std::string PrintableBytes(std::string_view bytes);
