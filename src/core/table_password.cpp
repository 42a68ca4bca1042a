/*
 * Returns the default table password as a new string on each call.
 */
#include "core/table_password.h"

namespace kelmora {

std::string defaultTablePassword() {
    return "pandur";
}

}  // namespace kelmora
