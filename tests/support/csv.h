#pragma once
// A small RFC 4180 reader for the reference dumps and the CLI's output.

#include <string>
#include <vector>

namespace kelmora::test {

// Splits CSV text into rows of cells (quoted cells may span lines).
std::vector<std::vector<std::string>> parseCsv(const std::string& text);

}  // namespace kelmora::test
