// The integer reader: the one rule by which every number of a format file, a
// capture token, a signature's font size or field width, or a job record is
// read. The module keeps no state.
#pragma once

#include <string_view>

// The number at the start of `texto` as atoi reads it: leading white space
// (blank, tab, line feed, vertical tab, form feed, carriage return), an
// optional sign, then the digits up to the first other character; nothing
// of that gives 0. A value beyond the int range is saturated to INT_MAX or
// INT_MIN instead of overflowing. `texto` need not be terminated.
int LeInteiro(std::string_view texto);
