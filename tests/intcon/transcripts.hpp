// Byte streams of whole runs of the integer programs, checked byte for byte
// both in-process and through pipes.
#pragma once

#include <string>

namespace intcon_test {

// notecombo's whole byte stream for the typed line 2 5 10 100: the prompt and
// its line end, the echo, the header and the ten mixes.
// clang-format off
inline const std::string ten_mixes_transcript =
    "Podaj liczby banknotow 50, 20, 10 oraz kwote: \r\n"
    "2 5 10 100\r\n"
    "50 | 20 | 10 | 100\r\n"
    "---|----|----|----\r\n" " 0 |  0 | 10 | 100\r\n"
    "---|----|----|----\r\n" " 0 |  1 |  8 | 100\r\n"
    "---|----|----|----\r\n" " 0 |  2 |  6 | 100\r\n"
    "---|----|----|----\r\n" " 0 |  3 |  4 | 100\r\n"
    "---|----|----|----\r\n" " 0 |  4 |  2 | 100\r\n"
    "---|----|----|----\r\n" " 0 |  5 |  0 | 100\r\n"
    "---|----|----|----\r\n" " 1 |  0 |  5 | 100\r\n"
    "---|----|----|----\r\n" " 1 |  1 |  3 | 100\r\n"
    "---|----|----|----\r\n" " 1 |  2 |  1 | 100\r\n"
    "---|----|----|----\r\n" " 2 |  0 |  0 | 100\r\n";
// clang-format on

}  // namespace intcon_test
