#pragma once
// The password the suite protects its tables with. It is a setting: this is only its
// default, kept here and nowhere else; the program's settings file may name another one.

#include <string>

namespace kelmora {

std::string defaultTablePassword();

}  // namespace kelmora
