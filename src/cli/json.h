#pragma once

#include <string>
#include <string_view>

// A JSON string literal, quotes included. Texts are single-byte: bytes from 0x80 up are
// written as the Latin-1 characters they stand for.
std::string jsonString(std::string_view text);
